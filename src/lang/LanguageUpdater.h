#pragma once
// Binds one text widget to one language key: shows the key's text in the language in force, with the
// panel's values in its "#value0", "#value1"... placeholders, a fixed text before and after it, and
// optionally the currency symbols in their colours. It renders only when something changes (the key,
// the values, the fixed texts, the language), so panels can feed it every frame: the setters skip
// equal values.
//
// The colours are the widget's own colour tags ("<color=#25FF3AFF>$ </color>"), which every text widget
// already draws, so a coloured label is plain data a test can read.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "engine/WidgetText.h"
#include "lang/EnumWords.h"

namespace game {

class LanguageUpdater : public engine::TextBinding {
public:
    // text may be null: the label then only keeps what it is given.
    explicit LanguageUpdater(engine::WidgetText* text, EnumWords word = EnumWords::Player, bool replaceSymbols = false);
    LanguageUpdater(const LanguageUpdater&) = delete;
    LanguageUpdater& operator=(const LanguageUpdater&) = delete;

    // Renders once and from then on follows the language (the panel calls it once it is built). Without a
    // LanguageSet it only renders.
    void Start();

    EnumWords Word() const { return _word; }
    void Word(EnumWords word);
    const std::string& PreText() const { return _pretext; }
    void PreText(std::string_view text);
    const std::string& PostText() const { return _posttext; }
    void PostText(std::string_view text);
    // Replaces the value at index, or appends it when index is past the end (whatever index is).
    void SetValue(int index, std::string_view value);
    // The values become exactly these.
    void SetValues(std::span<const std::string> values);
    const std::vector<std::string>& Values() const { return values; }

    void Refresh();

    // The layout's binder: makes the text a started label of its "word" (kept as the text's binding, so
    // it goes with the text); an empty string, or what is wrong with the word.
    static std::string BindLayoutText(engine::WidgetText& text);
    // The label a layout bound to this text, if any.
    static LanguageUpdater* Of(engine::WidgetText* text);

    // The key's text with the values in its placeholders and, if asked, the currency symbols coloured.
    // "#value" followed by digits takes the value of that whole number, so "#value10" is the eleventh
    // value and never the second followed by "0"; a placeholder without its value stays as written, and
    // a value's own text is never searched again.
    static std::string Render(std::string_view text, std::span<const std::string> values, bool replaceSymbols);
    // Render appended to out; scratch holds the filled text before its symbols are coloured. Neither
    // allocates while their capacity suffices.
    static void RenderInto(std::string& out, std::string_view text, std::span<const std::string> values, bool replaceSymbols,
                           std::string& scratch);
    // "* ", "$ ", "& " and "º " (each with its space) in their currency's colour.
    static std::string ColorSymbols(std::string_view text);
    // ColorSymbols appended to out.
    static void ColorSymbolsInto(std::string& out, std::string_view text);
    // Room for a shown text of this many bytes, in the label's buffers and its widget's, so that a label
    // built ahead of its showing (a notice from a pool) renders without allocating.
    void Reserve(size_t bytes);

    engine::WidgetText* text = nullptr;
    bool replaceSymbols = false;
    std::vector<std::string> values;

private:
    EnumWords _word;
    std::string _pretext;
    std::string _posttext;
    // The shown text and the filled text before colouring, kept so that a refresh reuses their room.
    std::string _rendered;
    std::string _scratch;
    engine::Connection _languageChange;
};

}  // namespace game
