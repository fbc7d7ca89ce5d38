#pragma once
// Reads the language table from its resource into a LanguageSet. The resource is our own JSON form of
// LanguageData: "languagesArray" (a bool per LanguageCode) and "words", each with "name", "index",
// "textKey" and "textValue" (parallel arrays of language numbers and texts).
//
// A damaged entry (a language twice in its textKey, fewer texts than keys, a field of the wrong type)
// stops the import there with an error naming the file and the entry; the entries before it keep their
// texts. A missing or unreadable resource is an error too, and the game runs on with empty texts.
#include <string>
#include <string_view>
#include <vector>

#include "lang/LanguageData.h"

namespace game {

class LanguageSet;

class LanguageSetImport {
public:
    static constexpr std::string_view ResourcePath = "Lang/LanguageSetDataBinary";

    // Reads the resource into languageSet.data and logs what went wrong; returns that error, empty when
    // the whole table was read.
    static std::string Import(LanguageSet& languageSet);
    // The same from the resource's text; source names it in the error.
    static std::string Import(LanguageData& data, std::string_view text, std::string_view source);
    // The stored form of a table (its languages and texts), which Import reads back as it was.
    static std::string Serialize(const LanguageData& data);

    // Everything wrong with a stored table for the content check: damaged entries (all of them, not only
    // the first), entries of no key or of a key twice, keys without an entry, a missing or empty text in
    // an offered language, translations whose placeholders ("#value0") or currency symbols differ from
    // the English text, and a language of the settings' four that the table does not offer. A language
    // offered beyond those four is fine (it is shown when the device speaks it) once its texts are all there.
    static std::vector<std::string> Check(std::string_view text, std::string_view source);
    // The same for the resource; a missing resource is one error.
    static std::vector<std::string> CheckResource();
};

}  // namespace game
