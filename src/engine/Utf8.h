#pragma once
// Well-formed UTF-8, character by character: no stray continuation bytes, cut or overlong sequences,
// surrogates or code points past U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

struct Character {
    size_t length = 0;       // bytes of the character at the position; 0 when none starts there
    uint32_t codePoint = 0;  // valid only when length > 0
};

// The well-formed character that starts at text[i] (i < text.size()).
Character At(std::string_view text, size_t i);
bool IsValid(std::string_view text);
// The code point's bytes (at most U+10FFFF; surrogates are the caller's to avoid).
void Append(std::string& out, uint32_t codePoint);

}  // namespace engine::utf8
