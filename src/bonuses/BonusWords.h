#pragma once
// The English texts of the bonuses, the reward panel and the notifications, each under the word key the
// language table will use for it. "#value0" marks where a figure goes.
#include <string>
#include <string_view>

namespace game {

class BonusWords {
public:
    // The text of a word; an unknown word reads as itself.
    static std::string Text(std::string_view word);
    // The text with `value` in slot 0.
    static std::string Text(std::string_view word, std::string_view value);
};

}  // namespace game
