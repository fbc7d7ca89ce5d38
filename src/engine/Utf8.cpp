/*
 * Decodes and encodes UTF-8 one character at a time. At does all the checking and reports a bad
 * position as length 0. IsValid steps through the text by the lengths At returns and stops at the
 * first 0, while Append goes the other way and checks nothing.
 */
#include "engine/Utf8.h"

namespace engine::utf8 {

Character At(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {1, lead};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;        // no overlong forms
    else if (lead == 0xED) length = 3, high = 0x9F;       // no surrogates
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;        // no overlong forms
    else if (lead == 0xF4) length = 4, high = 0x8F;       // nothing past U+10FFFF
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else return {};
    // Comes before the reads below, so a sequence cut off by the end of the text is not read past
    // it.
    if (i + length > text.size()) return {};
    if (byte(i + 1) < low || byte(i + 1) > high) return {};
    // Keeps the lead byte's payload bits. For E2 82 AC the mask is 0x0F, giving 2, then 0x82, then
    // 0x20AC.
    uint32_t codePoint = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return {};
        codePoint = codePoint << 6 | (byte(i + k) & 0x3Fu);
    }
    return {length, codePoint};
}

bool IsValid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = At(text, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Example: 0xE9 takes the two-byte branch and becomes C3 A9.
void Append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace engine::utf8
