#pragma once
// Plain records serialised to JSON with their fields in declaration order. A record lists its fields
// once, in its source file:
//   header:  struct Stats { double gold = 0; ... };  SW_RECORD_DECLARE(Stats)
//   source:  #include "engine/RecordJson.h"  SW_RECORD_DEFINE(Stats, gold, enemyKills, ...)
// Reading keeps the default of every missing field; doubles read back exactly.
#include <nlohmann/json_fwd.hpp>
#include <string>

#define SW_RECORD_DECLARE(Type)                                  \
    void to_json(nlohmann::ordered_json& j, const Type& value);   \
    void from_json(const nlohmann::ordered_json& j, Type& value);

namespace engine {

// Compact JSON text of a record (or of a vector of records, or any json-convertible value).
template <class T>
std::string ToJson(const T& value, bool prettyPrint = false);
// Throws std::runtime_error with a readable message on malformed text or mismatched types.
template <class T>
T FromJson(const std::string& text);

}  // namespace engine
