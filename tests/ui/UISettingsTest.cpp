// The settings window and its windows in the running game: the back key's order, the radio choices,
// what each window stores and when, and the save tools.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/GameController.h"
#include "engine/Settings.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetSlider.h"
#include "engine/WidgetText.h"
#include "engine/WidgetToggle.h"
#include "lang/LanguageSet.h"
#include "presentation/SoundController.h"
#include "support/GameFixture.h"
#include "ui/UIController.h"
#include "ui/UILanguage.h"
#include "ui/UINotation.h"
#include "ui/UINotificationsSettings.h"
#include "ui/UISettings.h"
#include "ui/UISettingsKeys.h"
#include "ui/UIPrompt.h"
#include "ui/UISettingsSaveTools.h"
#include "ui/UISoundController.h"

using namespace game;

namespace {

// Drives the settings windows through the widgets of a running game. A test calls StartGame first,
// since the helpers go through scene.ui; only values that the game should find at its start are
// stored before that. Widget paths are given relative to HUD.
class UISettingsTest : public testing_support::GameFixture {
protected:
    UISettings& Settings() { return scene.ui->SettingsWindow(); }
    engine::Widget& W(std::string_view path) {
        engine::Widget* w = scene.ui->Root().Lookup("HUD/" + std::string(path));
        // Thrown so that a wrong path fails the test with its name instead of dereferencing null.
        // The reference casts in Text and Click likewise throw when the widget is of another kind.
        if (!w) throw std::runtime_error("no widget " + std::string(path));
        return *w;
    }
    std::string Text(std::string_view path) { return dynamic_cast<engine::WidgetText&>(W(path)).Text(); }
    bool Click(std::string_view path) { return dynamic_cast<engine::WidgetButton&>(W(path)).Click(); }
    static engine::Settings& Store() { return engine::Settings::Shared(); }
};

// Counts the notation changes the bus delivers.
struct NotationListener {
    int heard = 0;
    // The handler is bound to this object's address, so a listener must not be copied or moved
    // while it is attached.
    engine::Connection connection =
        MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &NotationListener::Heard));
    bool Heard(BaseMessage*) {
        ++heard;
        return false;
    }
};

TEST_F(UISettingsTest, EachEntryCoversTheSettingsWindowAndTheBackKeyBringsItBack) {
    StartGame(3);
    struct Entry {
        const char* button;
        // The rows' lambdas spell out Window& as their return type; a deduced type would drop the
        // reference and ask for a copy of the window.
        std::function<Window&(UISettings&)> window;
    };
    const Entry entries[] = {
        {"panelSettings/Box/LanguageButton", [](UISettings& s) -> Window& { return s.Language(); }},
        {"panelSettings/Box/NotationButton", [](UISettings& s) -> Window& { return s.Notation(); }},
        {"panelSettings/Box/NotificationsButton", [](UISettings& s) -> Window& { return s.Notifications(); }},
        {"panelSettings/Box/AudioButton", [](UISettings& s) -> Window& { return s.Audio(); }},
        {"panelSettings/Box/SaveToolsButton", [](UISettings& s) -> Window& { return s.SaveTools(); }},
    };
    ASSERT_TRUE(Click("SettingsButton"));
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.button);
        Window& window = e.window(Settings());
        ASSERT_TRUE(Click(e.button));
        EXPECT_TRUE(window.Root().visible);
        EXPECT_FALSE(Settings().Root().visible) << "the settings window stays under its window";
        // Open and visible are separate states: a covered settings window is hidden but still
        // counts as open.
        EXPECT_TRUE(Settings().IsOpen());
        // Closes just the top window, which leaves the settings in front for the next row's
        // button.
        ASSERT_TRUE(gc->CloseTopWindow());
        EXPECT_FALSE(window.IsOpen());
        EXPECT_FALSE(window.Root().visible);
        EXPECT_TRUE(Settings().Root().visible) << "closing the window shows the settings again";
    }
    // A window's own back button does the same as the back key.
    ASSERT_TRUE(Click("panelSettings/Box/AudioButton"));
    ASSERT_TRUE(Click("panelAudio/Box/closeButton"));
    EXPECT_TRUE(Settings().Root().visible);
    ASSERT_TRUE(gc->CloseTopWindow());
    EXPECT_FALSE(Settings().IsOpen());
    EXPECT_TRUE(gc->backButtonHistory.empty());
    // With nothing left to close, the call reports false.
    EXPECT_FALSE(gc->CloseTopWindow());
}

TEST_F(UISettingsTest, ALoadingCurtainClosesEveryOpenSettingsWindow) {
    StartGame(3);
    Settings().Show();
    Settings().Notation().Show();
    scene.ui->StartLoading(false);
    EXPECT_FALSE(Settings().IsOpen());
    EXPECT_FALSE(Settings().Notation().IsOpen());
    // Closing the notation window normally shows the settings again, so this checks that closing
    // both does not leave the settings visible.
    EXPECT_FALSE(Settings().Root().visible);
    EXPECT_TRUE(gc->backButtonHistory.empty());
}

TEST_F(UISettingsTest, ChoosingTheNotationInForceChangesNothingAndAnotherRedrawsAtOnce) {
    StartGame(3);
    // 4.2e10 reads as 42.00B in the short scale, which the checks below look for.
    gc->Gold(4.2e10);
    NotationListener listener;
    Settings().Show();
    Settings().Notation().Show();
    UINotation& notation = Settings().Notation();
    engine::WidgetToggle& simplified = notation.toggles[0]->Toggle();
    ASSERT_TRUE(simplified.IsOn());

    simplified.Click();
    // Bus messages are delivered with the frames, so a count of 0 means something only after some
    // have run.
    Frames(2);
    EXPECT_TRUE(simplified.IsOn()) << "a radio choice does not turn itself off";
    EXPECT_EQ(listener.heard, 0);
    // Choosing the notation in force does not even write its value to the store.
    EXPECT_FALSE(Store().HasKey("Notation"));

    notation.toggles[3]->Toggle().Click();
    EXPECT_FALSE(simplified.IsOn());
    EXPECT_EQ(NumberFormatter::style, NumberFormatter::Style::ShortScale);
    EXPECT_EQ(Store().GetInt("Notation", -1), 3);
    // Read before any frame has run: the gold text is redrawn by the choice itself, while the bus
    // message is counted only after the frames below.
    EXPECT_NE(Text("TopBar/GoldText").find("42.00B"), std::string::npos) << Text("TopBar/GoldText");
    Frames(2);
    EXPECT_EQ(listener.heard, 1);
    // The console's way in answers the same for the notation in force.
    EXPECT_FALSE(UISettingsKeys::SetNotation(3));
    Frames(2);
    EXPECT_EQ(listener.heard, 1);
    // The settings window's entry names the notation now in force once it shows again.
    gc->CloseTopWindow();
    EXPECT_NE(Text("panelSettings/Box/NotationButton/NotationLabel").find("42.00B"), std::string::npos)
        << Text("panelSettings/Box/NotationButton/NotationLabel");
}

TEST_F(UISettingsTest, EachNotationShowsItsOwnExample) {
    StartGame(3);
    std::vector<std::string> examples;
    for (const auto& toggle : Settings().Notation().toggles) {
        const std::string label = dynamic_cast<engine::WidgetText&>(*toggle->Toggle().FindByName("Label")).Text();
        // The example is the label's last word. Without a space rfind gives npos, and adding 1
        // wraps to 0, so the whole label would be taken.
        examples.push_back(label.substr(label.rfind(' ') + 1));
    }
    // The same amount, 4.2e10, four times. In the third form the exponent stays a multiple of 3:
    // 42.00e9 is 42 times 10 to the 9th.
    EXPECT_EQ(examples, (std::vector<std::string>{"42.00C", "4.20e10", "42.00e9", "42.00B"}));
}

TEST_F(UISettingsTest, ChoosingALanguageSwitchesTheTextsAndKeepsTheChoice) {
    StartGame(3);
    Settings().Show();
    UILanguage& language = Settings().Language();
    language.Show();
    ASSERT_TRUE(language.toggles[0]->Toggle().IsOn());
    language.toggles[2]->Toggle().Click();
    EXPECT_EQ(LanguageSet::GetLanguage(), LanguageCode::French);
    EXPECT_EQ(Store().GetInt("Language", -1), 2);
    // The settings texts change while the language window is still open; nothing has to be closed
    // or shown again first.
    EXPECT_EQ(Text("panelSettings/Box/Title"), "Réglages");
    EXPECT_EQ(Text("panelSettings/Box/LanguageButton/LanguageLabel"), "Langue : Français");
    // Chosen again, it stays on.
    language.toggles[2]->Toggle().Click();
    EXPECT_TRUE(language.toggles[2]->Toggle().IsOn());
    EXPECT_EQ(LanguageSet::GetLanguage(), LanguageCode::French);
}

TEST_F(UISettingsTest, NotificationTogglesAreReadOnOpenAndWrittenOnClose) {
    StartGame(3);
    // Stored before Show, because the window fills its toggles from the store when it opens.
    ASSERT_EQ(UISettingsKeys::Set("OfflineGoldNotification", "0"), "");
    UINotificationsSettings& window = Settings().Notifications();
    window.Show();
    EXPECT_TRUE(window.powerUpToggle->IsOn());
    EXPECT_FALSE(window.offlineGoldToggle->IsOn()) << "the window opens on what is stored";
    window.powerUpToggle->Click();
    window.desktopToggle->Click();
    EXPECT_TRUE(GameController::PowerUpNotification()) << "nothing is written before the window closes";
    window.Close();
    EXPECT_FALSE(GameController::PowerUpNotification());
    EXPECT_EQ(Store().GetInt("PowerUpNotification", -1), 0);
    EXPECT_EQ(Store().GetInt("OfflineGoldNotification", -1), 0);
    // This toggle was not touched, yet closing writes it too. The default of -1 tells a missing
    // key from a stored 0.
    EXPECT_EQ(Store().GetInt("BonusDPSNotification", -1), 1);
    EXPECT_EQ(Store().GetInt("DesktopNotifications", -1), 0);
}

TEST_F(UISettingsTest, ClosingTheAudioWindowStoresTheVolumesEvenUnmoved) {
    StartGame(3);
    SoundController& sound = *SoundController::Instance;
    sound.SetSoundVolume(0.4f);
    sound.SetMusicVolume(0.7f);
    // Setting a volume on the controller does not store it, so the values found below can only
    // come from closing the window.
    ASSERT_FALSE(Store().HasKey("soundVolume"));
    UISoundController& audio = Settings().Audio();
    audio.Show();
    EXPECT_FLOAT_EQ(audio.soundVolume->Value(), 0.4f);
    audio.Close();
    // The default of -1 is no valid volume, so a missing key cannot pass for a stored one.
    EXPECT_FLOAT_EQ(Store().GetFloat("soundVolume", -1), 0.4f);
    EXPECT_FLOAT_EQ(Store().GetFloat("musicVolume", -1), 0.7f);

    // A slider moved to 0 switches the channel off at once; its icon and the track choices follow.
    audio.Show();
    // The window stays open from here on, so the checks below see what the slider does by itself,
    // not what closing does.
    audio.musicVolume->SetValue(0);
    EXPECT_FALSE(sound.musicActive);
    EXPECT_FALSE(audio.musicImageOn->visible);
    EXPECT_TRUE(audio.musicImageOff->visible);
    EXPECT_FALSE(audio.toggles[1]->Toggle().enabled);
    audio.musicVolume->SetValue(0.5f);
    EXPECT_TRUE(sound.musicActive);
    EXPECT_TRUE(audio.toggles[1]->Toggle().enabled);
    audio.toggles[2]->Toggle().Click();
    EXPECT_EQ(sound.musicId, 2);
    // Unlike the volumes, the chosen track is stored at once, before the window closes.
    EXPECT_EQ(Store().GetInt("musicId", -1), 2);
}

TEST_F(UISettingsTest, FillingTheAudioWindowDoesNotReachTheSoundController) {
    // Effects switched off with their volume kept: filling the slider with that volume must not switch
    // them back on.
    Store().SetInt("sound", 0);
    // Both keys are written before StartGame so that the sound controller starts from them.
    Store().SetFloat("soundVolume", 0.8f);
    StartGame(3);
    SoundController& sound = *SoundController::Instance;
    ASSERT_FALSE(sound.soundActive);
    UISoundController& audio = Settings().Audio();
    audio.Show();
    EXPECT_FLOAT_EQ(audio.soundVolume->Value(), 0.8f);
    // Moving a slider from 0 to 0.5 switches its channel on, as the test above shows for music.
    // Filling the slider with 0.8 must therefore not be taken for such a move.
    EXPECT_FALSE(sound.soundActive);
    EXPECT_TRUE(audio.soundImageOff->visible);
    EXPECT_FALSE(audio.soundImageOn->visible);
}

TEST_F(UISettingsTest, InterfaceSizeStepsStayInRangeAndGoThroughTheHook) {
    StartGame(3);
    std::vector<int> applied;
    auto saved = UISettingsKeys::applyInterfaceScale;
    // Stands in for the real hook: it records the value and stores it. Without the storing,
    // InterfaceScale() would still answer the old size below.
    UISettingsKeys::applyInterfaceScale = [&](int percent) {
        applied.push_back(percent);
        UISettingsKeys::StoreInterfaceScale(percent);
    };
    struct Step {
        int from, direction, to;
    };
    // A stored scale the game does not offer counts as the default.
    const Step steps[] = {{100, 1, 105}, {100, -1, 95}, {75, -1, 75}, {150, 1, 150}, {145, 1, 150}, {333, 1, 105}, {103, -1, 95}};
    // A step is 5 percent, and at 75 and 150 the size stays put. 333 is out of range and 103 is no
    // multiple of 5, so both count as 100: one step up from 333 gives 105, one step down from 103
    // gives 95.
    for (const Step& s : steps) {
        // Written straight to the store, since UISettingsKeys::Set would refuse a value such as
        // 333.
        Store().SetInt("InterfaceScale", s.from);
        applied.clear();
        Settings().StepScale(s.direction);
        // Exactly one call is expected for each step, also at the ends of the range where the size
        // does not change.
        EXPECT_EQ(applied, std::vector<int>{s.to}) << s.from << " by " << s.direction;
        EXPECT_EQ(UISettingsKeys::InterfaceScale(), s.to);
        EXPECT_EQ(Text("panelSettings/Box/ScaleLabel"), "Interface size: " + std::to_string(s.to) + " %");
    }
    // The replacement refers to the local vector, so it must not outlive the test.
    UISettingsKeys::applyInterfaceScale = saved;
}

TEST_F(UISettingsTest, TheShortcutsEntryShowsTheKeyList) {
    StartGame(3);
    ASSERT_FALSE(scene.ui->Tabs().HotkeysShown());
    Settings().Show();
    ASSERT_TRUE(Click("panelSettings/Box/ShortcutsButton"));
    // The key list takes the place of the settings window instead of covering it, unlike the
    // entries that open a window of their own.
    EXPECT_FALSE(Settings().IsOpen());
    EXPECT_TRUE(scene.ui->Tabs().HotkeysShown());
}

TEST_F(UISettingsTest, TheGameServicesEntryOpensItsWindowOverTheSettings) {
    StartGame(3);
    Settings().Show();
    ASSERT_TRUE(Click("panelSettings/Box/ServicesButton"));
    // Fatal, because back() on an empty history is undefined.
    ASSERT_FALSE(gc->backButtonHistory.empty());
    EXPECT_NE(gc->backButtonHistory.back(), &Settings());
    EXPECT_FALSE(Settings().Root().visible);
    ASSERT_TRUE(gc->CloseTopWindow());
    EXPECT_TRUE(Settings().Root().visible);
}

class UISettingsSaveToolsTest : public UISettingsTest {
protected:
    // Chooses the folder before the test calls StartGame, so the game starts with a save folder.
    // Tests on the plain UISettingsTest fixture have none.
    void SetUp() override { folder = UseOwnSaveFolder("starwake-savetools"); }
    std::string Status() { return Text("panelSaveTools/Box/StatusText"); }
    std::filesystem::path folder;
};

TEST_F(UISettingsSaveToolsTest, ExportWritesTheFileThatImportReadsBack) {
    StartGame(3);
    UISettingsSaveTools& tools = Settings().SaveTools();
    tools.Show();
    const std::filesystem::path file = folder / "starwake-save.txt";
    EXPECT_NE(Text("panelSaveTools/Box/FileText").find(file.string()), std::string::npos);

    // Nothing exported yet: the import says why and changes nothing.
    EXPECT_FALSE(tools.Import());
    EXPECT_TRUE(Status().starts_with("Not done: ")) << Status();

    // Kept as the level the exported file holds; both imports below are judged against it.
    const int level = gc->level;
    ASSERT_TRUE(tools.Export()) << Status();
    EXPECT_EQ(Status(), "Save written to " + file.string());
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(line.starts_with("starwake-save:")) << line;

    // Moves the game away from the exported level. Otherwise an import that did nothing would pass
    // the check.
    gc->level = level + 7;
    ASSERT_TRUE(tools.Import()) << Status();
    EXPECT_EQ(gc->level, level);
    EXPECT_EQ(Status(), "Save imported: level " + std::to_string(level));

    // A damaged file is refused with the reason, and the game goes on as it was.
    std::ofstream(file) << line.substr(0, line.size() - 3) << "xyz\n";
    // The damaged file keeps its prefix and the length of its line; only the last three characters
    // differ. The level is moved again so that an import that applied any of it would show as a
    // return to the exported level.
    gc->level = level + 3;
    EXPECT_FALSE(tools.Import());
    EXPECT_EQ(gc->level, level + 3);
    EXPECT_TRUE(Status().starts_with("Not done: ")) << Status();
}

TEST_F(UISettingsSaveToolsTest, OpeningTheFolderNamesItAndAMissingOpenerSaysSo) {
    StartGame(3);
    UISettingsSaveTools& tools = Settings().SaveTools();
    std::vector<std::string> asked;
    // openFolder answers 0 for success or an errno value. The replacement records the folder and
    // starts no program.
    tools.openFolder = [&](const std::string& f) {
        asked.push_back(f);
        return 0;
    };
    ASSERT_TRUE(tools.OpenFolder());
    EXPECT_EQ(asked, std::vector<std::string>{folder.string()});
    EXPECT_EQ(Status(), "Opening " + folder.string());

    // ENOENT plays an opener that is not installed; the status must then name both the program and
    // the folder.
    tools.openFolder = [](const std::string&) { return ENOENT; };
    EXPECT_FALSE(tools.OpenFolder());
    EXPECT_NE(Status().find("xdg-open"), std::string::npos) << Status();
    EXPECT_NE(Status().find(folder.string()), std::string::npos) << Status();
}

TEST_F(UISettingsTest, WithoutASaveFolderTheToolsSaySo) {
    StartGame(3);
    UISettingsSaveTools& tools = Settings().SaveTools();
    // This opener would succeed, so a refusal from OpenFolder can only come from the missing save
    // folder.
    tools.openFolder = [](const std::string&) { return 0; };
    // The three actions share one signature, which lets the list hold them as member pointers and
    // the loop call each on the same object.
    for (auto action : {&UISettingsSaveTools::Export, &UISettingsSaveTools::Import, &UISettingsSaveTools::OpenFolder}) {
        EXPECT_FALSE((tools.*action)());
        EXPECT_EQ(Text("panelSaveTools/Box/StatusText"), "Not done: this game has no save folder");
    }
}

}  // namespace

namespace {

// The check looks at the text alone and needs no running game. http, https and file are taken when
// something follows the scheme, while a space or line break refuses the whole address however good
// its beginning.
TEST(UISettingsPrivacy, OnlyAWholeWebOrFileAddressIsHandedToTheOpener) {
    struct Case {
        const char* address;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://127.0.0.1:8080/privacy.html", true},
        {"file:///usr/share/doc/starwake/privacy.html", true},
        {"https://", false},                               // a scheme alone
        {"--help", false},                                 // an option for the opener
        {"javascript:alert(1)", false},
        {"/etc/passwd", false},                            // a bare path
        {"https://example.org/a b", false},                // two arguments' worth
        {"https://example.org/\n--new-window", false},
        {"ftp://example.org/privacy", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UISettings::IsOpenableAddress(c.address), c.openable) << c.address;
}

}  // namespace

TEST_F(UISettingsTest, ThePrivacyEntryOpensTheSetAddressOrShowsTheGamesOwnNotice) {
    StartGame(3);
    std::vector<std::string> opened;
    int answer = 0;
    // Reads answer by reference, so setting it to ENOENT further down makes the same opener fail.
    Settings().openAddress = [&](const std::string& address) {
        opened.push_back(address);
        return answer;
    };
    UIPrompt& prompt = scene.ui->Prompt();
    const std::string notice = LanguageSet::GetText(EnumWords::PrivacyNotice);
    // An empty text would let the comparison with the prompt's description pass without proving
    // anything.
    ASSERT_FALSE(notice.empty());

    // No address set: the notice, and no browser.
    ASSERT_TRUE(Click("SettingsButton"));
    ASSERT_TRUE(Click("panelSettings/Box/PrivacyButton"));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(prompt.IsShown());
    EXPECT_EQ(prompt.descriptionText.Text()->Text(), notice);
    // Closes the notice. Left open, it would satisfy the next IsShown check without having been
    // shown again.
    prompt.Yes();

    // An address that is not one is never handed over.
    Store().SetString("PrivacyPolicyUrl", "--help");
    EXPECT_FALSE(Settings().OpenPrivacyPolicy());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(prompt.IsShown());
    prompt.Yes();

    // A good one goes to the opener as it stands; when the opener fails, the notice shows after all.
    Store().SetString("PrivacyPolicyUrl", "https://example.org/privacy");
    EXPECT_TRUE(Settings().OpenPrivacyPolicy());
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/privacy"});
    // The prompt is a fallback only: it stays closed when the opener reports success.
    EXPECT_FALSE(prompt.IsShown());
    answer = ENOENT;
    EXPECT_FALSE(Settings().OpenPrivacyPolicy());
    EXPECT_TRUE(prompt.IsShown());
    prompt.Yes();

    // The consent entry says there is nothing to withdraw on the desktop.
    ASSERT_TRUE(Click("panelSettings/Box/RevokeButton"));
    EXPECT_TRUE(prompt.IsShown());
    EXPECT_EQ(prompt.descriptionText.Text()->Text(), LanguageSet::GetText(EnumWords::ConsentNothingToRevoke));
}
