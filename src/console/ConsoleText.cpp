#include "console/ConsoleText.h"

namespace game {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed character at text[i], or 0 when the byte there starts none.
size_t CharacterLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;        // no overlong forms
    else if (lead == 0xED) length = 3, high = 0x9F;       // no surrogates
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;        // no overlong forms
    else if (lead == 0xF4) length = 4, high = 0x8F;       // nothing past U+10FFFF
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else return 0;
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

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
