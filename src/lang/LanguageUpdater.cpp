/*
 * Keeps a widget's text in step with its key, values and language. A setter that changes something
 * ends in Refresh, which joins the fixed texts and the filled text in a kept buffer and hands the
 * result to the widget. Filling and colouring are static and need no label: RenderInto puts the
 * values in, then ColorSymbolsInto colours the result. A label follows later language changes only
 * once Start has subscribed it.
 */
#include "lang/LanguageUpdater.h"

#include <array>
#include <cctype>
#include <memory>

#include "core/Const.h"
#include "engine/WidgetText.h"
#include "lang/LanguageSet.h"
#include "lang/Words.h"

namespace game {

namespace {

struct SymbolColor {
    std::string_view symbol;
    std::string_view rich;
};

// In the order the symbols are looked for; none is part of another's coloured form.
constexpr std::array<SymbolColor, 4> Symbols = {{
    {Const::preRelicGold, Const::preRelicGoldRich},
    {Const::gold, Const::goldRich},
    {Const::relicGold, Const::relicGoldRich},
    {"\u00BA ", Const::diamondRich},
}};

constexpr std::string_view Placeholder = "#value";

// LanguageSet::GetText without the copy: the table's own text, which lives as long as the table.
std::string_view TextOf(EnumWords word) {
    // Import replaces the entries this view points into, so it must not be kept across one.
    // Refresh uses it at once.
    const LanguageSet* set = LanguageSet::Instance();
    if (!set) return {};
    const auto index = static_cast<int32_t>(word);
    for (const Words& entry : set->data.words) {
        if (entry.index != index) continue;
        auto text = entry.texts.find(set->languageSelected);
        return text == entry.texts.end() ? std::string_view() : std::string_view(text->second);
    }
    return {};
}

}  // namespace

LanguageUpdater::LanguageUpdater(engine::WidgetText* text, EnumWords word, bool replaceSymbols)
    : text(text), replaceSymbols(replaceSymbols), _word(word) {}

void LanguageUpdater::Start() {
    Refresh();
    // The subscription is made with this label's address, so the label must stay where it is;
    // copying is deleted for the class.
    if (LanguageSet* set = LanguageSet::Instance())
        _languageChange = set->UpdateOnChangeLanguage.Subscribe(this, &LanguageUpdater::Refresh);
}

std::string LanguageUpdater::BindLayoutText(engine::WidgetText& text) {
    const std::optional<EnumWords> word = EnumWordsFromName(text.word);
    if (!word) return "no language key \"" + text.word + "\"";
    auto label = std::make_unique<LanguageUpdater>(&text, *word, text.replaceSymbols);
    label->Start();
    // Moves only the pointer: the label itself keeps the address that Start subscribed.
    text.binding = std::move(label);
    return {};
}

LanguageUpdater* LanguageUpdater::Of(engine::WidgetText* text) {
    // Null as well for a text with no binding or with a binding of another type.
    return text ? dynamic_cast<LanguageUpdater*>(text->binding.get()) : nullptr;
}

void LanguageUpdater::Word(EnumWords word) {
    if (word == _word) return;
    _word = word;
    Refresh();
}

void LanguageUpdater::PreText(std::string_view text) {
    if (text == _pretext) return;
    _pretext.assign(text);
    Refresh();
}

void LanguageUpdater::PostText(std::string_view text) {
    if (text == _posttext) return;
    _posttext.assign(text);
    Refresh();
}

void LanguageUpdater::SetValue(int index, std::string_view value) {
    // An index past the end does not leave a gap: with two values, index 5 appends at position 2.
    // A negative index appends too, so new values need to be set in rising order from 0.
    if (index >= 0 && static_cast<size_t>(index) < values.size())
        values[static_cast<size_t>(index)].assign(value);
    else
        values.emplace_back(value);
    Refresh();
}

void LanguageUpdater::SetValues(std::span<const std::string> valueArray) {
    values.assign(valueArray.begin(), valueArray.end());
    Refresh();
}

void LanguageUpdater::Refresh() {
    if (!text) return;
    // Built in the kept buffer: a panel fed every frame, or a notice shown again, allocates nothing.
    _rendered.assign(_pretext);
    // The fixed texts are added around the render, so placeholders and currency symbols inside
    // them stay as written.
    RenderInto(_rendered, TextOf(_word), values, replaceSymbols, _scratch);
    _rendered.append(_posttext);
    text->SetText(_rendered);
}

void LanguageUpdater::Reserve(size_t bytes) {
    _rendered.reserve(bytes);
    _scratch.reserve(bytes);
    if (text) text->ReserveText(bytes);
}

std::string LanguageUpdater::Render(std::string_view text, std::span<const std::string> values, bool replaceSymbols) {
    std::string rendered, scratch;
    RenderInto(rendered, text, values, replaceSymbols, scratch);
    return rendered;
}

void LanguageUpdater::RenderInto(std::string& out, std::string_view text, std::span<const std::string> values, bool replaceSymbols,
                                 std::string& scratch) {
    // With colouring the filled text goes to scratch first and reaches out in a second pass.
    // Neither buffer may be the one text points into, since clearing or growing it would pull the
    // text away.
    std::string& filled = replaceSymbols ? scratch : out;
    if (replaceSymbols) scratch.clear();
    size_t at = 0;
    while (at < text.size()) {
        // With no values the search is skipped and the whole text is copied with its placeholders.
        const size_t found = values.empty() ? std::string_view::npos : text.find(Placeholder, at);
        if (found == std::string_view::npos) {
            filled.append(text.substr(at));
            break;
        }
        filled.append(text.substr(at, found - at));
        size_t end = found + Placeholder.size();
        size_t index = 0;
        bool digits = false, tooLong = false;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            // Far past any list of values: the number only has to stay unmatched.
            if (index < 100000)
                index = index * 10 + static_cast<size_t>(text[end] - '0');
            else
                tooLong = true;
            digits = true;
            ++end;
        }
        // With the single value "5", "#value0 of #value1" becomes "5 of #value1". A bare #value
        // has no digits and is kept too.
        if (digits && !tooLong && index < values.size())
            filled.append(values[index]);
        else
            filled.append(text.substr(found, end - found));
        at = end;
    }
    // Runs after the filling, so a symbol that came in with a value is coloured as well: a value
    // of "$ 5" gets its colour.
    if (replaceSymbols) ColorSymbolsInto(out, scratch);
}

std::string LanguageUpdater::ColorSymbols(std::string_view text) {
    std::string colored;
    colored.reserve(text.size());
    ColorSymbolsInto(colored, text);
    return colored;
}

void LanguageUpdater::ColorSymbolsInto(std::string& out, std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        for (const SymbolColor& s : Symbols) {
            // substr shortens at the end of the text, so a symbol cut off there does not match and
            // its bytes are copied plainly.
            if (text.substr(at, s.symbol.size()) == s.symbol) {
                out.append(s.rich);
                // Steps over the source symbol only; what was written to out is not scanned again,
                // so a symbol inside a coloured form is not replaced twice.
                at += s.symbol.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[at++]);
    }
}

}  // namespace game
