#pragma once
// The settings windows' texts: each caption widget shows one language key and follows the language.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/EnumWords.h"
#include "lang/LanguageUpdater.h"

namespace engine {
class Widget;
}

namespace game {

class UISettingsLabels {
public:
    // Binds the text widget of that name under root to the key and renders it; throws naming the
    // source and the widget when there is no such text.
    LanguageUpdater& Bind(const engine::Widget& root, std::string_view name, EnumWords word, const std::string& source);

private:
    std::vector<std::unique_ptr<LanguageUpdater>> _labels;
};

}  // namespace game
