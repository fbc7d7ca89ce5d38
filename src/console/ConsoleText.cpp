#include "console/ConsoleText.h"

#include "engine/Utf8.h"

namespace game {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed character at text[i], or 0 when the byte there starts none.
size_t CharacterLength(std::string_view text, size_t i) { return engine::utf8::At(text, i).length; }

}  // namespace

std::string ConsoleText::ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharacterLength(text, i);
        if (length == 0) {
            out += Replacement;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string ConsoleText::Echo(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return ValidUtf8(text);
    // Cut before a character that would cross the limit (a lone bad byte counts as one).
    size_t end = 0;
    while (end < text.size()) {
        const size_t length = CharacterLength(text, end);
        const size_t step = length == 0 ? 1 : length;
        if (end + step > maxBytes) break;
        end += step;
    }
    return ValidUtf8(text.substr(0, end)) + "...";
}

}  // namespace game
