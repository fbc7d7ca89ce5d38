#pragma once
// A counter's value as it is handed to the achievements: one of the four numeric kinds the statistics
// keep. The thresholds of a type are of the same kind, so a caller passing the wrong counter is caught
// instead of compared after a silent conversion. The constructors are implicit on purpose: a caller
// just passes the counter itself.
#include <cstdint>
#include <string_view>
#include <variant>

namespace game {

class AchievementValue {
public:
    enum class Kind { Double = 0, Int32 = 1, UInt32 = 2, UInt64 = 3 };

    constexpr AchievementValue() : _value(0.0) {}
    constexpr AchievementValue(double value) : _value(value) {}
    constexpr AchievementValue(int32_t value) : _value(value) {}
    constexpr AchievementValue(uint32_t value) : _value(value) {}
    constexpr AchievementValue(uint64_t value) : _value(value) {}

    Kind GetKind() const { return static_cast<Kind>(_value.index()); }
    static std::string_view KindName(Kind kind);
    // The value as a double, for formatting (a uint64 past 2^53 rounds).
    double ToDouble() const;

    // value >= threshold for two values of one kind; throws std::invalid_argument("Type mismatch")
    // when the kinds differ.
    static bool Compare(const AchievementValue& value, const AchievementValue& threshold);

    bool operator==(const AchievementValue&) const = default;

private:
    std::variant<double, int32_t, uint32_t, uint64_t> _value;
};

}  // namespace game
