#pragma once
// Start-up's choice of language: the player's stored choice if there is one, else the device's.
#include "lang/LanguageCode.h"

namespace game {

class LanguageSetLoad {
public:
    // Selects languagesConversor[stored "Language"], or the device language when nothing (or a position
    // the settings do not offer) is stored. Returns the language in force.
    static LanguageCode Start(LanguageCode deviceLanguage);
};

}  // namespace game
