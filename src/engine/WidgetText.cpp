#include "engine/WidgetText.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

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
    constexpr std::string_view head = "<color=";
    if (!StartsWithNoCase(text, head)) return 0;
    size_t end = text.find('>', head.size());
    if (end == std::string_view::npos) return 0;
    std::string_view value = text.substr(head.size(), end - head.size());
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
    size_t used = 0;
    std::vector<Color> open;  // innermost last
    auto current = [&]() -> std::optional<Color> {
        if (open.empty()) return std::nullopt;
        return open.back();
    };
    auto emit = [&](std::string_view piece) {
        if (piece.empty()) return;
        std::optional<Color> color = current();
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
    while (search < text.size()) {
        size_t lt = text.find('<', search);
        if (lt == std::string_view::npos) break;
        std::string_view rest = text.substr(lt);
        Color color;
        if (size_t length = OpeningTag(rest, color)) {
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

void WidgetText::DescribeFields(nlohmann::ordered_json& out) const { out["text"] = _text; }

}  // namespace engine
