#pragma once
// The whole language table: which languages it offers and its entries.
#include <map>
#include <optional>
#include <vector>

#include "lang/LanguageCode.h"
#include "lang/Words.h"

namespace game {

struct LanguageData {
    // Which languages the table offers (true = offered); rebuilt at import from languagesArray.
    std::map<LanguageCode, bool> languages;
    // The stored form of languages, indexed by LanguageCode; none once imported.
    std::optional<std::vector<bool>> languagesArray;
    // The entries, in any order.
    std::vector<Words> words;
};

}  // namespace game
