/*
 * Works on whichever alternative the variant holds by visiting it, so two counters are compared in
 * their own numeric type and the conversion to double stays with the formatting.
 */
#include "achievements/AchievementValue.h"

#include <stdexcept>

namespace game {

std::string_view AchievementValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Double: return "double";
        case Kind::Int32: return "int32";
        case Kind::UInt32: return "uint32";
        case Kind::UInt64: return "uint64";
    }
    return "unknown";
}

double AchievementValue::ToDouble() const {
    return std::visit([](auto v) { return static_cast<double>(v); }, _value);
}

bool AchievementValue::Compare(const AchievementValue& value, const AchievementValue& threshold) {
    // Checked before the visit, so std::get<T> below finds the same alternative in the threshold.
    if (value._value.index() != threshold._value.index()) throw std::invalid_argument("Type mismatch");
    return std::visit(
        [&](auto v) {
            using T = decltype(v);
            return v >= std::get<T>(threshold._value);
        },
        value._value);
}

}  // namespace game
