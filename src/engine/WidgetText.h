#pragma once
// A text label. The text may carry colour tags, "<color=#RRGGBBAA>$ </color>" (six or eight hex digits,
// optionally quoted); SplitColorTags turns it into runs for drawing. Tags nest; an unclosed tag colours
// to the end of the text; a closing tag with nothing open is dropped; anything else in angle brackets
// is shown as written.
//
// A label fits its rect by itself: Fit() gives the font size and wrapping to draw with, the largest size
// down to a floor at which every line is inside the rect's width (and, wrapped, the lines inside its
// height). A label whose rect has room for two lines may wrap even if it does not ask to, unless it
// breaks its own lines. Widths come
// from the interface font's own advances, so the game measures what the window draws.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Widget.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

// A stretch of text in one colour; no colour means the label's own.
struct TextRun {
    std::string text;
    std::optional<Color> color;
    bool operator==(const TextRun&) const = default;
};

// Something that keeps a label's text up to date (a localized label) and lives as long as the label.
class TextBinding {
public:
    virtual ~TextBinding() = default;
};

// How a label is drawn to fit its rect.
struct TextFit {
    float fontSize = 0;
    bool wrap = false;
    bool fits = true;  // false: even at the floor a line is wider than the rect, or the lines taller
    int lines = 1;
    float width = 0;  // of the widest line, in canvas units
};

class WidgetText : public Widget {
public:
    // From this canvas size on the window draws the bold cut.
    static constexpr float BoldFromSize = 60;
    static constexpr float LineHeight = 1.12f;  // times the font size
    // The smallest size a label shrinks to, as a share of its own size, unless it names one.
    static constexpr float DefaultFloor = 0.6f;

    explicit WidgetText(std::string name, std::string text = {});

    const std::string& Text() const { return _text; }
    // Equal text changes nothing (labels refreshed every frame stay free).
    void SetText(std::string_view text);
    // Room for a text of this many bytes, so that a later, longer text allocates nothing (a widget built
    // ahead of its use, from a pool).
    void ReserveText(size_t bytes) { _text.reserve(bytes); }
    // Bumped on every change, so the front end can keep its measured layout until the text changes.
    uint32_t Revision() const { return _revision; }

    Color color;
    float fontSize = 48;
    TextAlign align = TextAlign::Left;
    bool wrap = false;
    float minFontSize = 0;  // the fitting floor; 0: DefaultFloor of fontSize

    // The language key the layout named for this label, and whether its currency symbols are coloured;
    // the game binds the label to it (binding) when the layout is loaded.
    std::string word;
    bool replaceSymbols = false;
    std::unique_ptr<TextBinding> binding;

    // Computed again only when the text, the rect, the size or the wrapping changed.
    const TextFit& Fit() const;
    // The width of a text without colour tags on one line at a canvas font size.
    static float MeasureWidth(std::string_view plain, float fontSize);
    // The lines of a text at a size wrapped to a width (0: only its own line breaks), and the widest;
    // a word wider than the width stays whole on its line.
    static int WrapLines(std::string_view plain, float fontSize, float width, float& widest);

    // The runs of the current text, split again only after it changed.
    const std::vector<TextRun>& Runs() const;
    // The text without its colour tags.
    std::string PlainText() const;

    static std::vector<TextRun> SplitColorTags(std::string_view text);
    // Same, reusing the runs' storage.
    static void SplitColorTags(std::string_view text, std::vector<TextRun>& runs);

protected:
    void DescribeFields(nlohmann::ordered_json& out) const override;

private:
    std::string _text;
    uint32_t _revision = 0;
    mutable std::vector<TextRun> _runs;
    mutable bool _runsValid = false;
    struct FitKey {
        uint32_t revision = 0;
        float width = -1, height = -1, fontSize = 0, minFontSize = 0;
        bool wrap = false;
        bool operator==(const FitKey&) const = default;
    };
    mutable FitKey _fitKey;
    mutable TextFit _fit;
};

}  // namespace engine
