#include "lang/LanguageSetLoad.h"

#include <string>

#include "engine/Settings.h"
#include "lang/LanguageSet.h"

namespace game {

LanguageCode LanguageSetLoad::Start(LanguageCode deviceLanguage) {
    const int stored = engine::Settings::Shared().GetInt(std::string(LanguageSet::SettingsKey), -1);
    const auto& choices = LanguageSet::languagesConversor;
    // A damaged settings file may hold any number: one that is no position counts as no choice.
    if (stored < 0 || stored >= static_cast<int>(choices.size())) return LanguageSet::SetLanguage(deviceLanguage);
    return LanguageSet::SetLanguage(choices[static_cast<size_t>(stored)]);
}

}  // namespace game
