/*
 * Turns records into JSON text and back through nlohmann's ordered_json, which keeps fields in the
 * order the macro lists them.
 */
#pragma once
// Source-file half of Record.h: the field-list macro and the template bodies. Include only in .cpp files.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Record.h"

// Expand it in the record's own namespace, where nlohmann finds both functions by
// argument-dependent lookup. Reading takes a missing field from a default-constructed Type, so it
// overwrites whatever the target held before.
#define SW_RECORD_DEFINE(Type, ...)                                                                   \
    void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {              \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                      \
    }                                                                                                 \
    void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) {            \
        const Type nlohmann_json_default_obj{};                                                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))       \
    }

namespace engine {

template <class T>
std::string ToJson(const T& value, bool prettyPrint) {
    nlohmann::ordered_json j = value;
    return prettyPrint ? j.dump(4) : j.dump();
}

template <class T>
T FromJson(const std::string& text) {
    try {
        // Parsing and conversion share one try, so bad syntax and a mismatched field type reach
        // the caller as the same exception type.
        return nlohmann::ordered_json::parse(text).template get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("JSON: ") + e.what());
    }
}

}  // namespace engine
