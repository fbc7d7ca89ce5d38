/*
 * Builds the settings window with its child windows and keeps three of its entries showing current
 * values. Mount makes the parent first, then each child, and stores the children in the parent,
 * which owns them. Refresh is the one place that writes the notation, language and scale values;
 * it runs at construction, on Show, after a scale step and when the language or the notation
 * changes.
 */
#include "ui/UISettings.h"

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "lang/LanguageSet.h"
#include "ui/UILanguage.h"
#include "ui/UINotation.h"
#include "ui/UINotificationsSettings.h"
#include "ui/UISettingsKeys.h"
#include "ui/UISettingsSaveTools.h"
#include "ui/UISoundController.h"

namespace game {

using namespace engine;

namespace {

// Works for a window type that has a LayoutPath and a constructor taking the root widget and the
// source name. The source is passed through LoadLayout first, so the constructor can name it in
// its errors.
template <class T>
std::unique_ptr<T> MountOne(Widget& hud, Widget* before) {
    std::string source;
    Widget* root = hud.InsertChild(Window::LoadLayout(T::LayoutPath, source), before);
    return std::make_unique<T>(*root, source);
}

}  // namespace

// Each layout goes in before the same sibling, so the windows end up in the tree in the order made
// here, settings first and save tools last. CloseAll walks them the other way round and needs a
// matching change when one is added.
std::unique_ptr<UISettings> UISettings::Mount(Widget& hud, Widget* before) {
    auto settings = MountOne<UISettings>(hud, before);
    settings->_language = MountOne<UILanguage>(hud, before);
    settings->_notation = MountOne<UINotation>(hud, before);
    settings->_notifications = MountOne<UINotificationsSettings>(hud, before);
    settings->_audio = MountOne<UISoundController>(hud, before);
    settings->_saveTools = MountOne<UISettingsSaveTools>(hud, before);
    return settings;
}

UISettings::UISettings(Widget& root, const std::string& source) : Window(root) {
    _labels.Bind(root, "Title", EnumWords::Settings, source);
    _labels.Bind(root, "CloseLabel", EnumWords::SettingsClose, source);
    // Refresh writes through this address later, so a bound label must keep its place while
    // further ones are added.
    _languageEntry = &_labels.Bind(root, "LanguageLabel", EnumWords::LanguageEntry, source);
    _notationEntry = &_labels.Bind(root, "NotationLabel", EnumWords::NotationEntry, source);
    _labels.Bind(root, "NotificationsLabel", EnumWords::Notifications, source);
    _labels.Bind(root, "AudioLabel", EnumWords::AudioSettings, source);
    _scaleEntry = &_labels.Bind(root, "ScaleLabel", EnumWords::InterfaceScale, source);
    _labels.Bind(root, "SaveToolsLabel", EnumWords::SaveTools, source);
    _labels.Bind(root, "ShortcutsLabel", EnumWords::Shortcuts, source);
    _labels.Bind(root, "ServicesLabel", EnumWords::GameServices, source);
    _services = Require<WidgetButton>(root, "ServicesButton", WidgetKind::Button, source);
    _services->visible = false;
    // Looks up a button by name, subscribes the action and keeps the connection in _connections,
    // next to the language subscription.
    auto button = [&](const char* name, auto action) {
        auto* b = Require<WidgetButton>(root, name, WidgetKind::Button, source);
        _connections.push_back(b->onClick.Subscribe(action));
    };
    // Each window is made after this one (Mount), so the buttons look them up when pressed.
    button("LanguageButton", [this] { if (_language) _language->Show(); });
    button("NotationButton", [this] { if (_notation) _notation->Show(); });
    button("NotificationsButton", [this] { if (_notifications) _notifications->Show(); });
    button("AudioButton", [this] { if (_audio) _audio->Show(); });
    button("SaveToolsButton", [this] { if (_saveTools) _saveTools->Show(); });
    button("ScaleDown", [this] { StepScale(-1); });
    button("ScaleUp", [this] { StepScale(1); });
    // Closes first, so this window is out of the way when the callback shows its own screen. With
    // no callback set, the button just closes the window.
    button("ShortcutsButton", [this] {
        Close();
        if (onShortcuts) onShortcuts();
    });
    button("closeButton", [this] { Close(); });
    if (LanguageSet* languages = LanguageSet::Instance())
        _connections.push_back(languages->UpdateOnChangeLanguage.Subscribe([this] { Refresh(); }));
    _bus = MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &UISettings::NotationChanged));
    // Comes last because it writes through the three entry pointers, which are null until the
    // labels are bound.
    Refresh();
}

bool UISettings::NotationChanged(BaseMessage*) {
    Refresh();
    return false;
}

UISettings::~UISettings() = default;

void UISettings::Refresh() {
    // The example is written in the style in force, so NumberFormatter::style must already hold
    // the new notation when NotationChanged gets here.
    _notationEntry->SetValue(0, UINotation::Example(NumberFormatter::style));
    _languageEntry->SetValue(0, LanguageSet::GetText(UILanguage::NameOf(LanguageSet::GetLanguage())));
    _scaleEntry->SetValue(0, std::to_string(UISettingsKeys::InterfaceScale()));
}

void UISettings::Show() {
    Refresh();
    Window::Show();
}

void UISettings::StepScale(int direction) {
    // Any positive direction steps up; zero and negatives step down. The limits are left to
    // SetInterfaceScale: with a step of 5 and a top of 150, stepping up from 150 asks for 155 and
    // ends at 150 again.
    const int step = direction > 0 ? UISettingsKeys::InterfaceScaleStep : -UISettingsKeys::InterfaceScaleStep;
    UISettingsKeys::SetInterfaceScale(UISettingsKeys::InterfaceScale() + step);
    // Reads the scale back from the setting instead of using the sum, so the entry shows what was
    // really applied.
    Refresh();
}

// The parent is closed last because closing a child brings it back. The null test covers a window
// built without Mount, which has no children.
void UISettings::CloseAll() {
    for (Window* w : std::initializer_list<Window*>{_saveTools.get(), _audio.get(), _notifications.get(), _notation.get(), _language.get()})
        if (w && w->IsOpen()) w->Close();
    if (IsOpen()) Close();
}

}  // namespace game
