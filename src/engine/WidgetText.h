#pragma once
// A text label. The text may carry colour tags, "<color=#RRGGBBAA>$ </color>" (six or eight hex digits,
// optionally quoted); SplitColorTags turns it into runs for drawing. Tags nest; an unclosed tag colours
// to the end of the text; a closing tag with nothing open is dropped; anything else in angle brackets
// is shown as written.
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

class WidgetText : public Widget {
public:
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
};

}  // namespace engine
