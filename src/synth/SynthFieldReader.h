#pragma once
// Reads one object of the sound definitions. It remembers which keys were read, so a misspelt key is
// reported instead of silently falling back to a default, and every error names the file, the entry
// (a clip, a layer, a track part) and the field.
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class SynthFieldReader {
public:
    // entry reads like `clip "hit", layer 2`; prefix goes before field names in messages ("filter.").
    SynthFieldReader(const nlohmann::ordered_json& object, std::string source, std::string entry,
                    std::string prefix = "");

    const std::string& Source() const { return _source; }
    const std::string& Entry() const { return _entry; }

    // Throws std::runtime_error: `<source>: <entry>: "<prefix><field>" <what>`.
    [[noreturn]] void Fail(std::string_view field, const std::string& what) const;
    // Throws std::runtime_error about the entry as a whole: `<source>: <entry>: <what>`.
    [[noreturn]] void FailEntry(const std::string& what) const;

    bool Has(std::string_view field) const;
    // The raw value, marked as read; null when absent (or an error when required).
    const nlohmann::ordered_json* Find(std::string_view field, bool required);

    float Real(std::string_view field, double min, double max, float fallback);
    float RequiredReal(std::string_view field, double min, double max);
    int Integer(std::string_view field, int64_t min, int64_t max, int fallback);
    uint64_t Seed(std::string_view field, uint64_t fallback);
    std::string Text(std::string_view field, std::string fallback);
    std::string RequiredText(std::string_view field);
    // Index of the value among names.
    int Choice(std::string_view field, std::initializer_list<std::string_view> names, int fallback);
    // An array of numbers, each within [min, max]; empty when absent.
    std::vector<float> Reals(std::string_view field, double min, double max);
    std::vector<std::string> Texts(std::string_view field, bool required);
    // A nested object read with the same entry; field names get "<field>." in front.
    SynthFieldReader Child(std::string_view field);

    // Call after reading every field: an unread key is an error.
    void RejectUnknown() const;

private:
    const nlohmann::ordered_json& _object;
    std::string _source;
    std::string _entry;
    std::string _prefix;
    std::vector<std::string> _used;
};

}  // namespace game
