/*
 * Walks the given map only: an existing translation is kept, and unlisted languages stay
 * untouched.
 */
#include "lang/Words.h"

namespace game {

void Words::UpdateLanguages(const std::map<LanguageCode, bool>& languages) {
    for (const auto& [language, offered] : languages) {
        if (offered)
            texts.try_emplace(language);
        else
            texts.erase(language);
    }
}

}  // namespace game
