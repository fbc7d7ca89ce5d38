/*
 * Ties each named text widget to a language key through its own heap-held updater, so a returned
 * reference stays good as more labels are added.
 */
#include "ui/UISettingsLabels.h"

#include "engine/WidgetText.h"
#include "ui/Window.h"

namespace game {

LanguageUpdater& UISettingsLabels::Bind(const engine::Widget& root, std::string_view name, EnumWords word, const std::string& source) {
    auto* text = Window::Require<engine::WidgetText>(root, name, engine::WidgetKind::Text, source);
    _labels.push_back(std::make_unique<LanguageUpdater>(text, word));
    _labels.back()->Start();
    return *_labels.back();
}

}  // namespace game
