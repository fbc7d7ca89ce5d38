/*
 * Splits colour-tagged text into runs, measures the plain text from per-character advances and
 * searches for a font size at which it fits the rect. SetText bumps the revision and drops the
 * cached runs; Runs rebuilds them on demand, PlainText joins them, and Fit measures that string
 * through WrapLines and MeasureWidth. Both caches are filled inside const methods, so even reading
 * a label can change the object.
 */
#include "engine/WidgetText.h"

#include <algorithm>
#include <span>
#include <nlohmann/json.hpp>

#include "engine/Utf8.h"

namespace engine {

namespace {

struct GlyphAdvance {
    uint32_t codePoint;
    float advance;  // per unit of font size
};

#include "engine/WidgetTextAdvances.inc"

// Binary search, so the table must be sorted by ascending codePoint.
float Advance(std::span<const GlyphAdvance> table, uint32_t codePoint) {
    auto it = std::lower_bound(table.begin(), table.end(), codePoint,
                               [](const GlyphAdvance& g, uint32_t c) { return g.codePoint < c; });
    // A character the font lacks comes from the fallback font; a wide letter's width errs on the safe side.
    return it != table.end() && it->codePoint == codePoint ? it->advance : 0.62f;
}

// Folds only the letters A to Z of text, so prefix has to be in lower case already.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// "<color=#RRGGBB[AA]>" (the value may be quoted) at the start of text: its length and colour.
size_t OpeningTag(std::string_view text, Color& color) {
    // Returns 0 and leaves color untouched unless the tag is closed and its value parses, so the
    // caller can use the length as its test.
    constexpr std::string_view head = "<color=";
    if (!StartsWithNoCase(text, head)) return 0;
    size_t end = text.find('>', head.size());
    if (end == std::string_view::npos) return 0;
    std::string_view value = text.substr(head.size(), end - head.size());
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    auto parsed = Color::Parse(value);
    if (!parsed) return 0;
    color = *parsed;
    return end + 1;
}

size_t ClosingTag(std::string_view text) {
    constexpr std::string_view tag = "</color>";
    return StartsWithNoCase(text, tag) ? tag.size() : 0;
}

}  // namespace

WidgetText::WidgetText(std::string name, std::string text)
    : Widget(std::move(name), WidgetKind::Text), _text(std::move(text)) {}

void WidgetText::SetText(std::string_view text) {
    if (text == _text) return;
    _text.assign(text);
    // The revision makes Fit's key differ and the flag makes Runs split again, so both have to
    // change whenever _text does.
    ++_revision;
    _runsValid = false;
}

const std::vector<TextRun>& WidgetText::Runs() const {
    if (!_runsValid) {
        SplitColorTags(_text, _runs);
        _runsValid = true;
    }
    return _runs;
}

std::string WidgetText::PlainText() const {
    std::string plain;
    for (const TextRun& run : Runs()) plain += run.text;
    return plain;
}

std::vector<TextRun> WidgetText::SplitColorTags(std::string_view text) {
    std::vector<TextRun> runs;
    SplitColorTags(text, runs);
    return runs;
}

void WidgetText::SplitColorTags(std::string_view text, std::vector<TextRun>& runs) {
    // Counts the runs written so far. Entries beyond it are left from an earlier call and get
    // overwritten in place, and the final resize trims those not needed.
    size_t used = 0;
    std::vector<Color> open;  // innermost last
    auto current = [&]() -> std::optional<Color> {
        if (open.empty()) return std::nullopt;
        return open.back();
    };
    auto emit = [&](std::string_view piece) {
        if (piece.empty()) return;
        std::optional<Color> color = current();
        // Neighbouring pieces of equal colour merge into one run, for example the text on both
        // sides of a stray closing tag.
        if (used > 0 && runs[used - 1].color == color) {
            runs[used - 1].text.append(piece);
            return;
        }
        if (used < runs.size()) {
            runs[used].text.assign(piece);
            runs[used].color = color;
        } else {
            runs.push_back(TextRun{std::string(piece), color});
        }
        ++used;
    };

    size_t start = 0;  // first character not yet emitted
    size_t search = 0;
    // After a '<' that starts no tag only search moves on while start stays, so the text around it
    // still goes out as one piece.
    while (search < text.size()) {
        size_t lt = text.find('<', search);
        if (lt == std::string_view::npos) break;
        std::string_view rest = text.substr(lt);
        Color color;
        if (size_t length = OpeningTag(rest, color)) {
            // Emitted before the push, because emit colours a piece with whatever is on top of the
            // stack at that moment.
            emit(text.substr(start, lt - start));
            open.push_back(color);
            start = search = lt + length;
        } else if (size_t length = ClosingTag(rest)) {
            emit(text.substr(start, lt - start));
            if (!open.empty()) open.pop_back();
            start = search = lt + length;
        } else {
            search = lt + 1;  // not a tag of ours: shown as written
        }
    }
    emit(text.substr(start));
    runs.resize(used);
}

float WidgetText::MeasureWidth(std::string_view plain, float fontSize) {
    // The cut follows the size passed in, so widths do not shrink evenly across BoldFromSize: 64
    // is measured in bold, 58 in regular.
    const std::span<const GlyphAdvance> table =
        fontSize >= BoldFromSize ? std::span<const GlyphAdvance>(BoldAdvances) : std::span<const GlyphAdvance>(RegularAdvances);
    float width = 0;
    for (size_t i = 0; i < plain.size();) {
        const utf8::Character c = utf8::At(plain, i);
        if (c.length == 0) {  // not UTF-8: one byte, drawn as a gap
            // The gap is half the font size wide. Without the step of one byte the loop would
            // never end on such input.
            width += 0.5f;
            ++i;
            continue;
        }
        width += Advance(table, c.codePoint);
        i += c.length;
    }
    return width * fontSize;
}

int WidgetText::WrapLines(std::string_view plain, float fontSize, float width, float& widest) {
    widest = 0;
    int lines = 0;
    size_t start = 0;
    // The comparison includes the end, so an empty text counts as one line and a trailing line
    // break adds an empty last line.
    while (start <= plain.size()) {
        size_t end = plain.find('\n', start);
        if (end == std::string_view::npos) end = plain.size();
        const std::string_view paragraph = plain.substr(start, end - start);
        ++lines;
        if (width <= 0) {
            widest = std::max(widest, MeasureWidth(paragraph, fontSize));
        } else {
            // Greedy, as the window wraps: spaces at a line's end are dropped.
            float line = 0, spaces = 0;
            bool empty = true;
            size_t i = 0;
            while (i < paragraph.size()) {
                if (paragraph[i] == ' ' || paragraph[i] == '\t') {
                    size_t e = paragraph.find_first_not_of(" \t", i);
                    if (e == std::string_view::npos) e = paragraph.size();
                    // Held back until another word joins the same line; a wrap or the paragraph's
                    // end drops them, so they never widen a line.
                    spaces += MeasureWidth(paragraph.substr(i, e - i), fontSize);
                    i = e;
                    continue;
                }
                size_t e = paragraph.find_first_of(" \t", i);
                if (e == std::string_view::npos) e = paragraph.size();
                const float word = MeasureWidth(paragraph.substr(i, e - i), fontSize);
                i = e;
                // With width 100, spaces of 10 and words of 40, 50 and 30, the first two reach
                // exactly 100 and stay together. The third would make 140, so widest becomes 100
                // and a new line starts at 30. The empty flag stops an overlong first word from
                // leaving a blank line above it.
                if (!empty && line + spaces + word > width) {
                    widest = std::max(widest, line);
                    ++lines;
                    line = word;
                } else {
                    line += (empty ? 0 : spaces) + word;
                }
                spaces = 0;
                empty = false;
            }
            widest = std::max(widest, line);
        }
        if (end == plain.size()) break;
        start = end + 1;
    }
    return lines;
}

const TextFit& WidgetText::Fit() const {
    // Each input of the search below has to be part of this key, or changing it would keep
    // returning the old fit. The initial width and height of -1 match no ordinary rect, so a new
    // label is computed on its first call.
    const FitKey key{_revision, rect.width, rect.height, fontSize, minFontSize, wrap};
    if (key == _fitKey) return _fit;
    _fitKey = key;
    const std::string plain = PlainText();
    // A minimum above fontSize is cut down to it. With fontSize 50 and no minimum the floor is 30.
    const float floor = std::min(fontSize, minFontSize > 0 ? minFontSize : fontSize * DefaultFloor);
    // A rounding's worth of slack: the window places text on whole pixels.
    const float room = rect.width + 0.5f;
    auto attempt = [&](float size, bool wrapped) {
        TextFit fit{size, wrapped, false, 1, 0};
        fit.lines = WrapLines(plain, size, wrapped ? rect.width : 0, fit.width);
        // A single line is never rejected for its height; only two or more lines have to fit it.
        const bool tallEnough = fit.lines == 1 || fit.lines * size * LineHeight <= rect.height + 0.5f;
        fit.fits = fit.width <= room && tallEnough;
        return fit;
    };
    // From the label's own size down in small steps; at each size one line first, then wrapped where
    // the label wraps or its rect has room for two lines. A text that breaks its own lines (a list) is
    // not wrapped unasked: a wrapped entry would push the rest out of line.
    const bool list = plain.find('\n') != std::string::npos;
    const float step = std::max(0.5f, fontSize * 0.02f);
    // A fontSize of 50 steps down by about 1 until it reaches 30. The max lands the last step on
    // the floor itself, which ends the loop even when nothing fits.
    for (float size = fontSize;; size = std::max(floor, size - step)) {
        TextFit fit = attempt(size, wrap);
        // Tried before shrinking, so a wrapped text at this size wins over a smaller single line.
        // At size 40 two lines take 89.6, so the rect must be at least 89.1 high.
        if (!fit.fits && !wrap && !list && 2 * size * LineHeight <= rect.height + 0.5f) fit = attempt(size, true);
        // At the floor the attempt is kept either way, and its fits flag tells the caller whether
        // it succeeded.
        if (fit.fits || size <= floor) {
            _fit = fit;
            return _fit;
        }
    }
}

void WidgetText::DescribeFields(nlohmann::ordered_json& out) const { out["text"] = _text; }

}  // namespace engine
