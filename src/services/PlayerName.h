#pragma once
// Text that another profile wrote (a display name, a machine name, a save's description) is drawn on
// screen, so it is checked before it is used: well-formed UTF-8, not too long, and made only of the
// letters the window's text atlas bakes (printable ASCII, Latin-1 and basic Cyrillic), which also keeps
// out control characters and invisible marks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "lang/EnumWords.h"

namespace game::playername {

constexpr size_t MaxNameCharacters = 24;
constexpr size_t MaxMachineCharacters = 64;
constexpr size_t MaxDescriptionCharacters = 128;

// Empty when the text is fine, else why not (for the log). Empty text, or one that starts or ends with
// a space, is refused too: it would draw as nothing or as a different name.
std::string Problem(std::string_view text, size_t maxCharacters);
// A display name the player may choose.
std::string NameProblem(std::string_view name);
bool IsDrawable(uint32_t codePoint);
// The same verdict as NameProblem for the player: the text's key (NameTooLong takes MaxNameCharacters
// as #value0), or none when the name is fine.
std::optional<EnumWords> NameProblemWord(std::string_view name);

}  // namespace game::playername
