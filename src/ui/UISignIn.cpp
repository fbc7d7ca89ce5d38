/*
 * Runs the name entry window on a UTF-8 string, _entry, which Type and Backspace edit by whole
 * characters. Every edit ends in ShowEntry, which redraws the field and withdraws an earlier
 * refusal. Submit puts the entry through the name check and then the accept callback, and closes
 * the window only if both agree.
 */
#include "ui/UISignIn.h"

#include "engine/Utf8.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "lang/LanguageUpdater.h"
#include "services/PlayerName.h"

namespace game {

using namespace engine;

namespace {

// Counts characters, not bytes: "é" is two bytes but counts once. A byte that does not decode has
// length 0 and is stepped over as one, which keeps the loop moving.
size_t Characters(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const utf8::Character c = utf8::At(text, i);
        i += c.length ? c.length : 1;
        ++count;
    }
    return count;
}

}  // namespace

UISignIn::UISignIn(Widget& root, const std::string& source) : Window(root) {
    _field = Require<WidgetText>(root, "NameField", WidgetKind::Text, source);
    _refusal = Require<WidgetText>(root, "Refusal", WidgetKind::Text, source);
    auto* ok = Require<WidgetButton>(root, "OkButton", WidgetKind::Button, source);
    auto* cancel = Require<WidgetButton>(root, "CancelButton", WidgetKind::Button, source);
    _buttons.push_back(ok->onClick.Subscribe([this] { Submit(); }));
    _buttons.push_back(cancel->onClick.Subscribe([this] { Close(); }));
    const std::pair<const char*, EnumWords> labels[] = {{"Title", EnumWords::SignInTitle},
                                                        {"Hint", EnumWords::SignInHint},
                                                        {"Refusal", EnumWords::NameRefused},
                                                        {"OkLabel", EnumWords::OK},
                                                        {"CancelLabel", EnumWords::Cancel}};
    // "Refusal" is bound here a second time: the updater supplies its words, while _refusal
    // switches its visibility.
    for (const auto& [name, word] : labels) {
        _labels.push_back(std::make_unique<LanguageUpdater>(Require<WidgetText>(root, name, WidgetKind::Text, source), word));
        _labels.back()->Start();
    }
    _refusal->visible = false;
}

UISignIn::~UISignIn() = default;

void UISignIn::Open(const std::string& name) {
    _entry.clear();
    // The given name goes through the same filter and length limit as typed text. The entry is
    // cleared first because Type appends.
    Type(name);
    _refusal->visible = false;
    Window::Show();
}

void UISignIn::Close() {
    Window::Close();
    _refusal->visible = false;
}

// Appends at the end until the limit is reached. Dropped characters use up no room: with two
// places left, "aéb" adds "a" and "é", if both can be drawn, and leaves out "b".
void UISignIn::Type(std::string_view text) {
    size_t count = Characters(_entry);
    for (size_t i = 0; i < text.size() && count < playername::MaxNameCharacters;) {
        const utf8::Character c = utf8::At(text, i);
        if (c.length == 0) {
            ++i;
            continue;
        }
        if (playername::IsDrawable(c.codePoint)) {
            _entry.append(text.substr(i, c.length));
            ++count;
        }
        i += c.length;
    }
    ShowEntry();
}

void UISignIn::Backspace() {
    // Back over one whole character, continuation bytes included.
    while (!_entry.empty()) {
        const unsigned char last = static_cast<unsigned char>(_entry.back());
        _entry.pop_back();
        // UTF-8 continuation bytes have 10 as their top bits. For "é" (C3 A9), A9 is removed and
        // the loop goes on, then C3 is removed and it stops.
        if ((last & 0xC0) != 0x80) break;
    }
    ShowEntry();
}

bool UISignIn::Submit() {
    // The order matters: accept sees only names that passed the check, and an unset accept counts
    // as a refusal instead of being called, which would throw.
    const bool fine = playername::NameProblem(_entry).empty() && accept && accept(_entry);
    if (!fine) {
        _refusal->visible = true;
        return false;
    }
    Close();
    return true;
}

bool UISignIn::RefusalShown() const { return _refusal->visible; }

// The caret is added to the displayed text only, so _entry never contains it.
void UISignIn::ShowEntry() {
    // A caret after the text shows where typing goes.
    _field->SetText(_entry + "_");
    _refusal->visible = false;
}

}  // namespace game
