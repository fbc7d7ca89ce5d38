/*
 * Reads typed, range-checked fields from one JSON object and turns faults into exceptions that
 * name the source, the entry and the field. The getters go through Find, which notes the requested
 * name in _used; RejectUnknown compares the object's keys with that list. It therefore has to be
 * called after the last read, or valid fields would be reported as unknown. Child opens a nested
 * object with a list of its own, so parent and child are checked separately.
 */
#include "synth/SynthFieldReader.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace game {

using Json = nlohmann::ordered_json;

namespace {

std::string Number(double value) {
    char text[32];
    // %g drops trailing zeros, so a bound of 0.95 reads "0.95" and 20000 reads "20000".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Range(double min, double max) {
    // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string here.
    std::string text = "[";
    text += Number(min);
    text += ", ";
    text += Number(max);
    text += "]";
    return text;
}

}  // namespace

SynthFieldReader::SynthFieldReader(const Json& object, std::string source, std::string entry, std::string prefix)
    : _object(object), _source(std::move(source)), _entry(std::move(entry)), _prefix(std::move(prefix)) {
    if (!_object.is_object()) {
        if (_prefix.empty()) FailEntry("must be an object");
        // A nested reader's prefix ends in a dot, as in "reverb.", which is cut off here to name
        // the object itself.
        throw std::runtime_error(_source + ": " + _entry + ": \"" + _prefix.substr(0, _prefix.size() - 1) +
                                 "\" must be an object");
    }
}

void SynthFieldReader::Fail(std::string_view field, const std::string& what) const {
    throw std::runtime_error(_source + ": " + _entry + ": \"" + _prefix + std::string(field) + "\" " + what);
}

void SynthFieldReader::FailEntry(const std::string& what) const {
    throw std::runtime_error(_source + ": " + _entry + ": " + what);
}

// Does not mark the field as used, so one that is merely tested for still counts as unknown until
// it is read.
bool SynthFieldReader::Has(std::string_view field) const { return _object.contains(field); }

const Json* SynthFieldReader::Find(std::string_view field, bool required) {
    // Recorded before the lookup, whether or not the field is present.
    _used.emplace_back(field);
    auto it = _object.find(field);
    if (it == _object.end()) {
        if (required) Fail(field, "is missing");
        return nullptr;
    }
    // Points into the JSON value held in _object; nothing is copied.
    return &*it;
}

float SynthFieldReader::Real(std::string_view field, double min, double max, float fallback) {
    const Json* value = Find(field, false);
    if (!value) return fallback;
    if (!value->is_number()) Fail(field, "must be a number");
    double v = value->get<double>();
    // Written as a negated test so that NaN is refused too, since both comparisons are false for
    // it. Both bounds are allowed values.
    if (!(v >= min && v <= max)) Fail(field, Number(v) + " is out of range " + Range(min, max));
    return static_cast<float>(v);
}

float SynthFieldReader::RequiredReal(std::string_view field, double min, double max) {
    Find(field, true);
    // Find has done its work by throwing if the field is absent. Its record is dropped because
    // Real adds the same name again, and Real's fallback of 0 is not reached.
    _used.pop_back();
    return Real(field, min, max, 0);
}

int SynthFieldReader::Integer(std::string_view field, int64_t min, int64_t max, int fallback) {
    const Json* value = Find(field, false);
    if (!value) return fallback;
    if (!value->is_number_integer()) Fail(field, "must be a whole number");
    // Large unsigned values are compared before the signed conversion, which would wrap:
    // 18446744073709551615 would read as -1 and could pass the check below. The cast of max
    // expects it to be non-negative.
    if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(max))
        Fail(field, value->dump() + " is out of range " + Range(double(min), double(max)));
    int64_t v = value->get<int64_t>();
    if (v < min || v > max) Fail(field, std::to_string(v) + " is out of range " + Range(double(min), double(max)));
    return static_cast<int>(v);
}

uint64_t SynthFieldReader::Seed(std::string_view field, uint64_t fallback) {
    const Json* value = Find(field, false);
    if (!value) return fallback;
    // is_number_integer holds for signed and unsigned values alike, so the sign is looked at just
    // for the signed kind. The full 64-bit unsigned range is accepted.
    bool negative = value->is_number_integer() && !value->is_number_unsigned() && value->get<int64_t>() < 0;
    if (!value->is_number_integer() || negative) Fail(field, "must be a whole number of at least 0");
    return value->get<uint64_t>();
}

std::string SynthFieldReader::Text(std::string_view field, std::string fallback) {
    const Json* value = Find(field, false);
    if (!value) return fallback;
    if (!value->is_string()) Fail(field, "must be a string");
    return value->get<std::string>();
}

std::string SynthFieldReader::RequiredText(std::string_view field) {
    Find(field, true);
    _used.pop_back();
    return Text(field, "");
}

int SynthFieldReader::Choice(std::string_view field, std::initializer_list<std::string_view> names, int fallback) {
    const Json* value = Find(field, false);
    if (!value) return fallback;
    std::string list;
    // Built before the type check because both error messages quote the allowed names.
    for (std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
    if (!value->is_string()) Fail(field, "must be one of " + list);
    const std::string& text = value->get_ref<const std::string&>();
    int index = 0;
    for (std::string_view name : names) {
        // The result is the position in names, so the caller's list order carries the meaning: for
        // "a", "b", "c" the text "b" gives 1. Reordering the list changes what a definition
        // selects.
        if (name == text) return index;
        ++index;
    }
    Fail(field, "\"" + text + "\" is not one of " + list);
}

std::vector<float> SynthFieldReader::Reals(std::string_view field, double min, double max) {
    std::vector<float> values;
    const Json* value = Find(field, false);
    if (!value) return values;
    if (!value->is_array()) Fail(field, "must be an array of numbers");
    for (size_t i = 0; i < value->size(); ++i) {
        const Json& item = (*value)[i];
        // Names the element by its zero-based index, so a bad third value is reported as
        // "notes[2]".
        std::string where = std::string(field) + "[" + std::to_string(i) + "]";
        if (!item.is_number()) Fail(where, "must be a number");
        double v = item.get<double>();
        if (!(v >= min && v <= max)) Fail(where, Number(v) + " is out of range " + Range(min, max));
        values.push_back(static_cast<float>(v));
    }
    // An empty array and an absent field give the same empty vector.
    return values;
}

std::vector<std::string> SynthFieldReader::Texts(std::string_view field, bool required) {
    std::vector<std::string> values;
    const Json* value = Find(field, required);
    if (!value) return values;
    if (!value->is_array()) Fail(field, "must be an array of strings");
    for (size_t i = 0; i < value->size(); ++i) {
        // One wrong element fails the whole field; a partial list is not returned.
        if (!(*value)[i].is_string()) Fail(std::string(field) + "[" + std::to_string(i) + "]", "must be a string");
        values.push_back((*value)[i].get<std::string>());
    }
    return values;
}

SynthFieldReader SynthFieldReader::Child(std::string_view field) {
    const Json* value = Find(field, true);
    if (!value->is_object()) Fail(field, "must be an object");
    // The prefix grows with the nesting, so a fault in the child's "mix" is reported as
    // "reverb.mix".
    return SynthFieldReader(*value, _source, _entry, _prefix + std::string(field) + ".");
}

void SynthFieldReader::RejectUnknown() const {
    // Stops at the first unknown key in the object's order, so several misspelt fields surface one
    // at a time.
    for (auto it = _object.begin(); it != _object.end(); ++it)
        if (std::find(_used.begin(), _used.end(), it.key()) == _used.end()) Fail(it.key(), "is not a known field");
}

}  // namespace game
