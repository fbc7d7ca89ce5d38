#pragma once
// Text from outside (a command line, a file name) on its way into a JSON answer. The JSON library
// refuses bytes that are not UTF-8, and an answer should never repeat a huge line back, so what the
// console echoes passes through here first.
#include <cstddef>
#include <string>
#include <string_view>

namespace game {

class ConsoleText {
public:
    // How much of a word or a line an error message repeats.
    static constexpr size_t EchoBytes = 80;

    // The text with every byte that does not belong to a well-formed UTF-8 character (a stray
    // continuation byte, a cut or overlong sequence, a surrogate, a code point past U+10FFFF) replaced
    // by U+FFFD.
    static std::string ValidUtf8(std::string_view text);
    // ValidUtf8 of at most the first maxBytes bytes, cut between characters, with "..." after a cut.
    static std::string Echo(std::string_view text, size_t maxBytes = EchoBytes);
};

}  // namespace game
