#pragma once
// Arrays of records as JSON in the wrapper form {"Items":[...]}: a bare array cannot be a record of its
// own, so the content files (the enemy roster, for one) wrap theirs in an object.
//
// The bodies of engine::ToJson / engine::FromJson live in engine/RecordJson.h. A source file that uses
// JsonHelper for a record type includes that header, unless the record's own source instantiates the
// wrapper (EnemyList.cpp does).
#include <string>
#include <vector>

#include "engine/Record.h"

namespace game {

class JsonHelper {
public:
    template <class T>
    struct Wrapper {
        std::vector<T> Items;

        // Templated on the JSON type so that this header needs only the forward declarations.
        template <class Json>
        friend void to_json(Json& j, const Wrapper& wrapper) {
            j = Json::object();
            j["Items"] = wrapper.Items;
        }
        template <class Json>
        friend void from_json(const Json& j, Wrapper& wrapper) {
            // Unlike plain records a missing "Items" is an error: an empty roster would pass silently.
            j.at("Items").get_to(wrapper.Items);
        }
    };

    // Throws std::runtime_error on malformed text, a missing "Items" array or mismatched types.
    template <class T>
    static std::vector<T> FromJson(const std::string& json) {
        return engine::FromJson<Wrapper<T>>(json).Items;
    }

    // Indented by four spaces with prettyPrint, else compact.
    template <class T>
    static std::string ToJson(const std::vector<T>& items, bool prettyPrint = false) {
        return engine::ToJson(Wrapper<T>{items}, prettyPrint);
    }
};

}  // namespace game
