#pragma once
// One entry of the language table: one text in every language the table offers. The table stores the
// translations as two parallel arrays (textKey, textValue); the import turns them into the map and
// drops the arrays.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lang/LanguageCode.h"

namespace game {

struct Words {
    std::string name;   // the entry's display name, the key's name in the game's own table
    int32_t index = 0;  // the EnumWords value it translates
    std::map<LanguageCode, std::string> texts;
    // The stored form of texts: element i of both belong together. None once texts is built.
    std::optional<std::vector<int32_t>> textKey;
    std::optional<std::vector<std::string>> textValue;

    const std::map<LanguageCode, std::string>& GetTexts() const { return texts; }
    // Brings texts in line with the languages on offer: an empty text for every offered language that
    // has none, and no text for a language that is not offered.
    void UpdateLanguages(const std::map<LanguageCode, bool>& languages);
    const std::string& ToString() const { return name; }
};

}  // namespace game
