/*
 * Walks text one UTF-8 character at a time and gives a reason for the log or a key for the player.
 * Both walks advance by the length engine::utf8::At reports and count characters instead of bytes.
 * They refuse the same names but may give different reasons, because they test in a different
 * order.
 */
#include "services/PlayerName.h"

#include <cstdint>
#include <cstdio>

#include "engine/Utf8.h"

namespace game::playername {

bool IsDrawable(uint32_t c) {
    // The soft hyphen draws as nothing, so a name could hide a difference behind it.
    if (c == 0xAD) return false;
    // The gap from 0x7F to 0x9F leaves out control characters, and U+0460 itself is already
    // refused.
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) || (c >= 0x400 && c < 0x460);
}

std::string Problem(std::string_view text, size_t maxCharacters) {
    if (text.empty()) return "it is empty";
    size_t characters = 0;
    for (size_t i = 0; i < text.size();) {
        const engine::utf8::Character c = engine::utf8::At(text, i);
        // Returning here also keeps the loop moving, as a zero length would never advance i.
        if (c.length == 0) return "it is not valid UTF-8 (byte " + std::to_string(i) + ")";
        if (c.codePoint < 0x20 || c.codePoint == 0x7F || (c.codePoint >= 0x80 && c.codePoint < 0xA0)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.codePoint));
            return std::string("it holds the control character ") + code;
        }
        if (!IsDrawable(c.codePoint)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.codePoint));
            return std::string("it holds ") + code + ", which the game cannot draw";
        }
        // Stops at the first character over the limit, so a broken byte after 25 good letters is
        // reported as too long.
        if (++characters > maxCharacters) return "it is longer than " + std::to_string(maxCharacters) + " characters";
        i += c.length;
    }
    if (text.front() == ' ' || text.back() == ' ') return "it starts or ends with a space";
    return {};
}

std::string NameProblem(std::string_view name) { return Problem(name, MaxNameCharacters); }

std::optional<EnumWords> NameProblemWord(std::string_view name) {
    if (name.empty()) return EnumWords::NameEmpty;
    size_t characters = 0;
    for (size_t i = 0; i < name.size();) {
        const engine::utf8::Character c = engine::utf8::At(name, i);
        // Letters are judged before the length, so that same name gives NameBadLetter here.
        if (c.length == 0 || !IsDrawable(c.codePoint)) return EnumWords::NameBadLetter;
        ++characters;
        i += c.length;
    }
    if (characters > MaxNameCharacters) return EnumWords::NameTooLong;
    if (name.front() == ' ' || name.back() == ' ') return EnumWords::NameSpaces;
    return std::nullopt;
}

}  // namespace game::playername
