// The language in force: the start-up choice from the stored setting or the device, what a change
// stores and announces, and how texts are looked up.
#include "lang/LanguageSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "lang/LanguageSetLoad.h"
#include "support/ConsoleProcess.h"

using namespace game;

namespace {

namespace fs = std::filesystem;

// Builds one table row whose name and index come from the same key, so the two cannot disagree. A
// language left out of the list gets no entry in texts at all, which is different from an empty
// text; the Yes row relies on that.
Words Entry(EnumWords word, std::initializer_list<std::pair<LanguageCode, std::string>> texts) {
    Words w;
    w.name = std::string(EnumWordsName(word));
    w.index = static_cast<int32_t>(word);
    for (const auto& [language, text] : texts) w.texts[language] = text;
    return w;
}

// A table offering the settings' four languages (and Russian when asked), with the settings in a file
// of their own; counts the announcements and collects the log.
class LanguageSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = testing_support::MakeTempDir("starwake-lang");
        // The process-wide settings are swapped for an object on a new folder before the set is
        // made, so neither the user's own file nor one left by another test can decide a language
        // here.
        engine::Settings::Shared() = engine::Settings((fs::path(_dir) / "settings.json").string());
        engine::Log::SetListener([this](engine::LogLevel, std::string_view text) { log.emplace_back(text); });
        // Constructing a LanguageSet makes it the one Instance() answers, so the static calls in
        // the tests act on this object without being handed it.
        set = std::make_unique<LanguageSet>();
        for (LanguageCode language : LanguageSet::languagesConversor) set->data.languages[language] = true;
        // German is in the table but marked false, so the tests have a known language that is not
        // offered. Russian is not marked at all until a test turns it on.
        set->data.languages[LanguageCode::German] = false;
        set->data.words = {
            Entry(EnumWords::Level, {{LanguageCode::English, "Level"}, {LanguageCode::Spanish, "Nivel"},
                                     {LanguageCode::French, "Niveau"}, {LanguageCode::Portuguese, "Nível"},
                                     {LanguageCode::Russian, "Уровень"}}),
            // Only English: the other languages have no text for it.
            Entry(EnumWords::Yes, {{LanguageCode::English, "Yes"}}),
            // A second entry for the same key is never reached.
            Entry(EnumWords::Level, {{LanguageCode::English, "Second"}}),
        };
        // The handle is kept so that TearDown can end the subscription, whose callback writes to
        // this fixture.
        _announcement = set->UpdateOnChangeLanguage.Subscribe([this] { ++announcements; });
    }
    void TearDown() override {
        // Disconnecting comes first, while the event inside the set still exists; the set goes
        // next and the folder last.
        _announcement.Disconnect();
        set.reset();
        fs::remove_all(_dir);
    }

    // The "Language" the settings file holds after a save; -1 when it holds none.
    int StoredOnDisk() const {
        // Reads through a second Settings object on the same path, so a value that was only put in
        // the shared object's memory and never saved does not count. With no file or no key the
        // answer is -1, which no stored position can be.
        engine::Settings file(engine::Settings::Shared().Path());
        file.Load();
        return file.GetInt("Language", -1);
    }
    int ChangeLogLines() const {
        int n = 0;
        // The comparison adds 1 or 0, and the whole line must match, so other log output does not
        // disturb the count.
        for (const std::string& line : log) n += line == LanguageSet::ChangeLogLine;
        return n;
    }

    std::unique_ptr<LanguageSet> set;
    int announcements = 0;
    std::vector<std::string> log;

private:
    std::string _dir;
    engine::Connection _announcement;
};

}  // namespace

TEST_F(LanguageSetTest, StartUpTakesTheStoredChoiceElseTheDeviceLanguage) {
    struct Case {
        const char* what;
        // Put in memory only, never saved by the test. That is why a stored 0 can end with
        // storedAfter -1: English was already in force, so nothing was written.
        int stored;  // -1: nothing stored
        LanguageCode device;
        LanguageCode selected;
        int storedAfter;  // on disk; -1: nothing written
        int announcements;
    };
    // Every case starts with English in force. Stored 2 selects French, which is a change: 2
    // reaches the disk and one announcement is made. An English device changes nothing and writes
    // nothing, but a German one, whose language is not offered, ends in English with 0 written and
    // one announcement. Position 9 matches no language, so the Spanish device decides and 1 is
    // written.
    const Case cases[] = {
        {"stored French on a German device", 2, LanguageCode::German, LanguageCode::French, 2, 1},
        {"stored English on a Spanish device", 0, LanguageCode::Spanish, LanguageCode::English, -1, 0},
        {"first start on an English device", -1, LanguageCode::English, LanguageCode::English, -1, 0},
        {"first start on a Portuguese device", -1, LanguageCode::Portuguese, LanguageCode::Portuguese, 3, 1},
        {"first start on a German device", -1, LanguageCode::German, LanguageCode::English, 0, 1},
        {"first start on an unknown language", -1, LanguageCode::Unknown, LanguageCode::English, 0, 1},
        {"a stored position the settings lack", 9, LanguageCode::Spanish, LanguageCode::Spanish, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one set, so the language is put back through the field instead of
        // SetLanguage, which would store and announce. The counters are cleared afterwards.
        set->languageSelected = LanguageCode::English;
        announcements = 0;
        log.clear();
        // Both the values in memory and the file must go. If the 2 written by the first case
        // stayed on disk, the second would read 2 where it expects -1.
        engine::Settings::Shared() = engine::Settings(engine::Settings::Shared().Path());
        std::filesystem::remove(engine::Settings::Shared().Path());
        // For -1 the key is left out entirely, which is what a first start looks like.
        if (c.stored >= 0) engine::Settings::Shared().SetInt("Language", c.stored);

        EXPECT_EQ(LanguageSetLoad::Start(c.device), c.selected);
        EXPECT_EQ(LanguageSet::GetLanguage(), c.selected);
        EXPECT_EQ(StoredOnDisk(), c.storedAfter);
        EXPECT_EQ(announcements, c.announcements);
        // Each announcement goes with exactly one change line in the log, so the same number
        // serves for both.
        EXPECT_EQ(ChangeLogLines(), c.announcements);
    }
}

TEST_F(LanguageSetTest, TheLanguageInForceChangesNothingWhenSelectedAgain) {
    // The first call is a real change from English: it writes Spanish's position, 1, and announces
    // once. The later checks compare against these two numbers.
    ASSERT_EQ(LanguageSet::SetLanguage(LanguageCode::Spanish), LanguageCode::Spanish);
    ASSERT_EQ(announcements, 1);
    engine::Settings::Shared().SetInt("Language", 3);  // not saved: a save would show on disk
    EXPECT_EQ(LanguageSet::SetLanguage(LanguageCode::Spanish), LanguageCode::Spanish);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(StoredOnDisk(), 1);
}

TEST_F(LanguageSetTest, ALanguageOfferedBeyondTheSettingsIsShownButNotStored) {
    set->data.languages[LanguageCode::Russian] = true;
    // French goes first so that the disk holds a known position, 2. Russian has none among the
    // settings' languages, so the switch to it is announced as the second change while the 2
    // stays.
    ASSERT_EQ(LanguageSet::SetLanguage(LanguageCode::French), LanguageCode::French);
    EXPECT_EQ(LanguageSet::SetLanguage(LanguageCode::Russian), LanguageCode::Russian);
    EXPECT_EQ(LanguageSet::GetText(EnumWords::Level), "Уровень");
    EXPECT_EQ(StoredOnDisk(), 2);  // still French's position
    EXPECT_EQ(announcements, 2);
}

TEST_F(LanguageSetTest, WithoutSubscribersAChangeIsNotAnnouncedInTheLog) {
    // This also drops the fixture's own subscriber, so the log is the only witness left. The
    // change is still stored; only the log line depends on someone listening. TearDown later
    // disconnects a handle whose subscription is already gone.
    set->UpdateOnChangeLanguage.Clear();
    EXPECT_EQ(LanguageSet::SetLanguage(LanguageCode::French), LanguageCode::French);
    EXPECT_EQ(ChangeLogLines(), 0);
    EXPECT_EQ(StoredOnDisk(), 2);
}

TEST_F(LanguageSetTest, TextsComeFromTheFirstEntryOfTheKeyInTheLanguageInForce) {
    // Level has two rows, and the answer must be the first one's text, not "Second".
    EXPECT_EQ(LanguageSet::GetText(EnumWords::Level), "Level");
    LanguageSet::SetLanguage(LanguageCode::Portuguese);
    EXPECT_EQ(LanguageSet::GetText(EnumWords::Level), "Nível");
    // A key with an entry but no Portuguese text, a key without an entry, a value that is no key.
    EXPECT_EQ(LanguageSet::GetText(EnumWords::Yes), "");
    // There is no fallback to English: the Yes row above has an English text and still answered
    // empty in Portuguese.
    EXPECT_EQ(LanguageSet::GetText(EnumWords::No), "");
    EXPECT_EQ(LanguageSet::GetText(static_cast<EnumWords>(235)), "");
}

TEST(LanguageSetAbsentTest, WithoutALanguageSetTextsAreEmptyAndEnglishIsAnswered) {
    // A plain TEST without the fixture, so nobody has made a set; the static calls below must cope
    // with a null Instance().
    ASSERT_EQ(LanguageSet::Instance(), nullptr);
    EXPECT_EQ(LanguageSet::GetText(EnumWords::Level), "");
    EXPECT_EQ(static_cast<int>(LanguageSet::GetLanguage()), 0);
    // The answer is the language in force, not the one asked for, so a caller can tell that French
    // was not taken.
    EXPECT_EQ(LanguageSet::SetLanguage(LanguageCode::French), LanguageCode::English);
    EXPECT_FALSE(engine::Settings::Shared().HasKey("Language"));
    {
        // The inner block shows that registration follows the object's lifetime: the constructor
        // sets Instance() and the destructor clears it. A new set starts in English even with an
        // empty table.
        LanguageSet set;
        EXPECT_EQ(LanguageSet::Instance(), &set);
        EXPECT_EQ(LanguageSet::GetLanguage(), LanguageCode::English);
    }
    EXPECT_EQ(LanguageSet::Instance(), nullptr);
}

TEST(WordsTest, UpdateLanguagesAddsEmptyTextsForOfferedLanguagesAndDropsTheOthers) {
    Words words;
    words.texts = {{LanguageCode::English, "Level"}, {LanguageCode::German, "Stufe"}};
    // English keeps "Level", French is added as "", and German loses "Stufe" because a false flag
    // counts as not offered.
    words.UpdateLanguages({{LanguageCode::English, true}, {LanguageCode::French, true}, {LanguageCode::German, false}});
    const std::map<LanguageCode, std::string> expected = {{LanguageCode::English, "Level"}, {LanguageCode::French, ""}};
    // Comparing whole maps also catches a language that should have gone.
    EXPECT_EQ(words.GetTexts(), expected);
}
