// The game's own game-services screens against a desktop platform on a temporary cloud folder: signing
// in through the name window, the cloud slot screen answering the gateway's requests, and the
// leaderboard of the profiles that share the folder.
#include "ui/UIServicesWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SaveData.h"
#include "engine/Settings.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "engine/Resources.h"
#include "lang/LanguageSet.h"
#include "lang/LanguageSetImport.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/ServiceIds.h"
#include "support/ConsoleProcess.h"
#include "ui/UICloudSlots.h"
#include "ui/UIGameServices.h"
#include "ui/UILeaderboard.h"
#include "ui/UISignIn.h"
#include "ui/Window.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

// A window that only counts its openings: the achievements screen the platform opens.
class CountingWindow : public Window {
public:
    using Window::Window;
    // The base Show runs too, so the window really opens and can be closed and opened again
    // between counts.
    void Show() override {
        Window::Show();
        ++shown;
    }
    int shown = 0;
};

// A missing text gives a marker with its name instead of a crash, so the failed comparison says
// which widget was not found. Passing a row as root limits the search to that row.
std::string TextOf(const engine::Widget& root, std::string_view name) {
    auto* text = dynamic_cast<engine::WidgetText*>(root.FindByName(name));
    return text ? text->PlainText() : "<no " + std::string(name) + ">";
}

// Missing and hidden both read as false, so EXPECT_FALSE(Shown(...)) holds for a row that does not
// exist as well as for one that is hidden. A visible widget under a hidden parent counts as
// hidden.
bool Shown(const engine::Widget& root, std::string_view name) {
    const engine::Widget* w = root.FindByName(name);
    return w && w->VisibleInHierarchy();
}

// Joins the real windows, the services gateway and a desktop platform, all kept in a fresh
// temporary folder. Only the game itself is replaced: the hooks count their calls and keep the
// bytes, and the tests read those fields.
class ServicesWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        folder = testing_support::MakeTempDir("starwake-services-ui");
        // Points the shared settings at a file in the temporary folder, so nothing is read from or
        // written to the player's own.
        engine::Settings::Shared() = engine::Settings((fs::path(folder) / "settings.json").string());
        languages = std::make_unique<LanguageSet>();
        LanguageSetImport::Import(*languages);
        LanguageSet::SetLanguage(LanguageCode::English);
        hud = std::make_unique<engine::Widget>("HUD");
        achievementsRoot = hud->CreateChild<engine::Widget>("Achievements");
        achievements = std::make_unique<CountingWindow>(*achievementsRoot);
        windows = std::make_unique<UIServicesWindows>(*hud, nullptr);
        desktop = MakeDesktop("here", "Laptop");
        GameServices::Hooks hooks;
        hooks.save = [this]() -> std::optional<std::vector<uint8_t>> {
            ++saves;
            // Keeps a copy of what was handed over, so that a later load can be compared byte for
            // byte.
            saved = savefile::GetBytes(savefile::EncodeEnvelope(SaveData{}, "Test-Phrase"));
            return saved;
        };
        hooks.startLoading = [this] { ++startLoading; };
        hooks.loadStart = [this](const std::vector<uint8_t>& bytes) { loaded = bytes; };
        hooks.finishLoading = [this] { ++finishLoading; };
        // This is the 7 that the slot row shows as "Level 7".
        hooks.level = [] { return 7; };
        hooks.firstPlayDate = [] { return int64_t{0}; };
        services = std::make_unique<GameServices>(*desktop, hooks);
        // Comes last because it ties together objects that must all exist by now; the windows were
        // built without the services.
        windows->Attach(*services, *desktop, *achievements);
    }
    void TearDown() override {
        // Taken down from users to used: the windows were attached to the services, the desktop
        // and the achievements window, and the services were built on the desktop. The folder goes
        // last, when none of them is left to use its files.
        windows.reset();
        services.reset();
        desktop.reset();
        achievements.reset();
        hud.reset();
        languages.reset();
        fs::remove_all(folder);
    }
    // Each call stands for one machine: the data folder is its own, while the cloud folder is the
    // same for all of them, which is how profiles come to see each other's scores.
    std::unique_ptr<DesktopServices> MakeDesktop(const std::string& data, const std::string& machine) {
        DesktopServices::Options options;
        options.dataFolder = (fs::path(folder) / data).string();
        options.cloudFolder = (fs::path(folder) / "cloud").string();
        options.machine = machine;
        fs::create_directories(options.dataFolder);
        return std::make_unique<DesktopServices>(options);
    }
    // Goes through the name window as a player would. Call it only while signed out, since
    // SignInOut would otherwise sign out. A failed ASSERT here leaves only this helper, and the
    // test goes on.
    void SignInAs(const std::string& name) {
        windows->Services().SignInOut();
        ASSERT_TRUE(windows->SignIn().IsOpen());
        windows->SignIn().Type(name);
        ASSERT_TRUE(windows->SignIn().Submit());
    }

    std::string folder;
    std::unique_ptr<LanguageSet> languages;
    std::unique_ptr<engine::Widget> hud;
    // Owned by hud; it is valid only as long as hud is.
    engine::Widget* achievementsRoot = nullptr;
    std::unique_ptr<CountingWindow> achievements;
    std::unique_ptr<UIServicesWindows> windows;
    std::unique_ptr<DesktopServices> desktop;
    std::unique_ptr<GameServices> services;
    int saves = 0, startLoading = 0, finishLoading = 0;
    // saved holds the bytes of the last save hook call, loaded those given to loadStart; both stay
    // empty until then.
    std::vector<uint8_t> saved, loaded;
};

}  // namespace

// Follows one window through a refused name, its correction, signing out and an abandoned second
// sign-in, with the services and the status text checked along the way.
TEST_F(ServicesWindowsTest, SigningInAsksForANameAndRefusesABadOne) {
    const engine::Widget& root = windows->Services().Root();
    windows->Services().Show();
    EXPECT_EQ(TextOf(root, "Status"), "Not signed in");
    EXPECT_EQ(TextOf(root, "SignInOutLabel"), "Sign in");
    windows->Services().SignInOut();
    UISignIn& signIn = windows->SignIn();
    ASSERT_TRUE(signIn.IsOpen());
    // What cannot be drawn never reaches the field; what the profile could not keep is refused.
    signIn.Type(" Ana\x1b\xff\n");
    // The escape character, the stray byte and the line break are dropped, but the leading space
    // can be drawn and stays. It is what makes Submit refuse the name.
    EXPECT_EQ(signIn.Entry(), " Ana");
    EXPECT_FALSE(signIn.Submit());
    EXPECT_TRUE(signIn.RefusalShown());
    EXPECT_TRUE(signIn.IsOpen());
    EXPECT_FALSE(services->isSignIn);
    // Editing clears the refusal; backspace takes whole letters.
    signIn.Backspace();
    // The entry " Ana" has four characters, so four backspaces empty it for the next name.
    signIn.Backspace();
    signIn.Backspace();
    signIn.Backspace();
    EXPECT_FALSE(signIn.RefusalShown());
    signIn.Type("Zoë");
    // The ë takes two bytes in UTF-8. Removing only one would leave a broken character; the whole
    // letter must go, leaving "Zo".
    signIn.Backspace();
    EXPECT_EQ(signIn.Entry(), "Zo");
    signIn.Type("e");
    EXPECT_TRUE(signIn.Submit());
    EXPECT_FALSE(signIn.IsOpen());
    EXPECT_TRUE(services->isSignIn);
    ASSERT_TRUE(desktop->Profile());
    EXPECT_EQ(desktop->Profile()->name, "Zoe");
    EXPECT_EQ(TextOf(root, "Status"), "Signed in as Zoe");
    EXPECT_EQ(TextOf(root, "SignInOutLabel"), "Sign out");
    // Signing out and in again offers the profile's name.
    windows->Services().SignInOut();
    EXPECT_FALSE(services->isSignIn);
    windows->Services().SignInOut();
    EXPECT_EQ(signIn.Entry(), "Zoe");
    // Closing without Submit leaves the player signed out, even though a valid name stood in the
    // field.
    signIn.Close();
    EXPECT_FALSE(services->isSignIn);
}

TEST_F(ServicesWindowsTest, TheFieldStopsAtTheLongestName) {
    windows->Services().SignInOut();
    // Too long an entry is cut, not refused: of 40 letters the first 24 stay.
    windows->SignIn().Type(std::string(40, 'x'));
    EXPECT_EQ(windows->SignIn().Entry(), std::string(24, 'x'));
}

// Asking while signed out opens the name window in place of the achievements, and the request
// waits there. A successful Submit then carries it out, taking the count from 0 to 1 without a
// second call.
TEST_F(ServicesWindowsTest, AnActionAskedForSignedOutRunsOnceTheNameSignedIn) {
    windows->Services().OpenAchievements();
    EXPECT_EQ(achievements->shown, 0);
    ASSERT_TRUE(windows->SignIn().IsOpen());
    windows->SignIn().Type("Ana");
    windows->SignIn().Submit();
    EXPECT_EQ(achievements->shown, 1);
    // Signed in, the next one opens at once.
    achievements->Close();
    windows->Services().OpenAchievements();
    EXPECT_EQ(achievements->shown, 2);
}

// A full round trip through the cloud folder, driven by clicks on the real buttons so that their
// wiring is tested along with the windows.
TEST_F(ServicesWindowsTest, ASaveIntoANewSlotThenLoadingIt) {
    SignInAs("Ana");
    windows->Services().CloudSave();
    UICloudSlots& slots = windows->CloudSlots();
    ASSERT_TRUE(slots.IsOpen());
    EXPECT_EQ(TextOf(slots.Root(), "Title"), "Save to the cloud");
    EXPECT_TRUE(slots.NewSaveShown());
    EXPECT_TRUE(slots.Slots().empty());
    EXPECT_TRUE(Shown(slots.Root(), "EmptyText"));
    dynamic_cast<engine::WidgetButton*>(slots.Root().FindByName("NewSaveButton"))->Click();
    EXPECT_FALSE(slots.IsOpen());
    EXPECT_EQ(saves, 1);

    windows->Services().CloudLoad();
    ASSERT_TRUE(slots.IsOpen());
    EXPECT_FALSE(slots.NewSaveShown());
    ASSERT_EQ(slots.Slots().size(), 1u);
    const engine::Widget& row = *slots.Root().FindByName("Slot0");
    // The played time is read back from the slot because it is not a fixed number; the level is
    // the one the hook gave.
    EXPECT_EQ(TextOf(row, "Details"), "Level 7 · " + UICloudSlots::FormatPlayed(slots.Slots()[0].playedTimeMs) + " played");
    EXPECT_EQ(TextOf(row, "Origin"), "Ana on Laptop");
    EXPECT_FALSE(Shown(row, "Conflict"));
    EXPECT_TRUE(Shown(row, "DeleteButton"));
    dynamic_cast<engine::WidgetButton*>(row.FindByName("PickButton"))->Click();
    EXPECT_FALSE(slots.IsOpen());
    // One load must call the start and the finish hook once each.
    EXPECT_EQ(startLoading, 1);
    EXPECT_EQ(finishLoading, 1);
    // Without this check two empty buffers would compare equal and the next line would prove
    // nothing.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(loaded, saved);
}

// Closing counts as an answer, so the gateway is not left waiting. It must then touch neither the
// load hooks nor, when saving, the save hook.
TEST_F(ServicesWindowsTest, ClosingTheSlotScreenAnswersNotSelected) {
    SignInAs("Ana");
    windows->Services().CloudLoad();
    ASSERT_TRUE(windows->CloudSlots().Waiting());
    windows->CloudSlots().Close();  // what the back key does
    EXPECT_FALSE(windows->CloudSlots().Waiting());
    EXPECT_EQ(startLoading, 0);
    EXPECT_EQ(finishLoading, 0);
    windows->Services().CloudSave();
    dynamic_cast<engine::WidgetButton*>(windows->CloudSlots().Root().FindByName("closeButton"))->Click();
    // The game is not asked for its bytes before a slot is chosen, so a cancelled save costs
    // nothing.
    EXPECT_EQ(saves, 0);
}

TEST_F(ServicesWindowsTest, DeletingASlotFromItsRowUpdatesTheList) {
    SignInAs("Ana");
    windows->Services().CloudSave();
    windows->CloudSlots().ChooseNew();
    // Autosave adds a second slot beside the one just chosen, which gives the list two rows to
    // delete from.
    services->Autosave();
    windows->Services().CloudLoad();
    UICloudSlots& slots = windows->CloudSlots();
    ASSERT_EQ(slots.Slots().size(), 2u);
    // Copied before the click, because the deletion changes the list it is read from.
    const std::string kept = slots.Slots()[1].fileName;
    dynamic_cast<engine::WidgetButton*>(slots.Root().FindByName("Slot0")->FindByName("DeleteButton"))->Click();
    ASSERT_EQ(slots.Slots().size(), 1u);
    // The former second row has moved up to the first place.
    EXPECT_EQ(slots.Slots()[0].fileName, kept);
    EXPECT_EQ(desktop->Cloud().ListSavedGames().size(), 1u);
    EXPECT_FALSE(Shown(slots.Root(), "Slot1"));
    EXPECT_TRUE(slots.IsOpen());
    // Deleting is not an answer to the request: the screen stays open and still waits for a
    // choice, which Close then gives.
    EXPECT_TRUE(slots.Waiting());
    slots.Close();
}

// Opens the screen directly with slots made by hand, since a conflicted copy or an unreadable slot
// would be hard to get by saving. No sign-in is needed for that.
TEST_F(ServicesWindowsTest, SlotsShowConflictsAndOnlyTheirDrawableTexts) {
    SavedGameMetadata slot;
    slot.fileName = "Autosave";
    slot.level = 12;
    slot.metadataRead = true;
    // The escape character makes the whole name unfit to draw, so the row shows "?" in its place:
    // "? on Desk".
    slot.profile = "Bo\x1b[31m";      // not drawn as written
    slot.machine = "Desk";
    SavedGameMetadata copy = slot;
    copy.fileName = "Autosave (conflicted copy)";
    // A name here marks the slot as a conflicting copy of that one; the row then shows the
    // conflict text and no delete button.
    copy.conflictOf = "Autosave";
    copy.profile = "Bo";
    SavedGameMetadata unread;
    unread.fileName = "Save-1";
    // selected starts as true, so reading false later proves that the callback set it.
    bool answered = false, selected = true;
    // The 2 is the most rows to list: three slots are passed in below and the third is dropped.
    SelectionRequest request{"Load from the cloud", 2, false, true};
    windows->CloudSlots().Open(request, {slot, copy, unread}, [&](bool s, const SavedGameMetadata&) {
        answered = true;
        selected = s;
    });
    const engine::Widget& root = windows->CloudSlots().Root();
    ASSERT_EQ(windows->CloudSlots().Slots().size(), 2u);  // at most the request's entries
    EXPECT_EQ(TextOf(*root.FindByName("Slot0"), "Origin"), "? on Desk");
    EXPECT_FALSE(Shown(*root.FindByName("Slot0"), "Conflict"));
    EXPECT_TRUE(Shown(*root.FindByName("Slot1"), "Conflict"));
    EXPECT_EQ(TextOf(*root.FindByName("Slot1"), "Conflict"), "Conflicting copy");
    // A sync tool's copy is listed but never deleted from here.
    EXPECT_FALSE(Shown(*root.FindByName("Slot1"), "DeleteButton"));
    // A second request answers the first one "not selected".
    windows->CloudSlots().Open(request, {unread}, [](bool, const SavedGameMetadata&) {});
    // The first callback ran because of the second Open, not because of a Close; a request that is
    // replaced still gets its answer.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(selected);
    EXPECT_EQ(TextOf(*root.FindByName("Slot0"), "Details"), "Details unavailable");
    // metadataRead was never set on this slot, so its row has no origin to show and says that the
    // details are unavailable.
    EXPECT_FALSE(Shown(*root.FindByName("Slot0"), "Origin"));
    windows->CloudSlots().Close();
}

// Three profiles report a score, but only two can be listed, because one name is changed on disk
// to hold a control character.
TEST_F(ServicesWindowsTest, TheLeaderboardListsTheFolderProfilesByRank) {
    // Two more profiles on other machines share the cloud folder; one of them left a damaged name.
    auto bo = MakeDesktop("bo", "Desk");
    std::string error;
    ASSERT_TRUE(bo->ChooseName("Bo", error)) << error;
    // Each extra machine signs in before it reports its score.
    bo->Authenticate({});
    bo->ReportScore(40, std::string(ServiceIds::leaderboard_top_level), {});
    auto cy = MakeDesktop("cy", "Tower");
    ASSERT_TRUE(cy->ChooseName("Cy", error)) << error;
    cy->Authenticate({});
    cy->ReportScore(3, std::string(ServiceIds::leaderboard_top_level), {});
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "cloud" / "players")) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find("\"Cy\"") == std::string::npos) continue;
        // Replaces the four characters "Cy" with quotes by a name holding a JSON escape. The file
        // itself stays readable; only the decoded name contains character 7, the bell.
        text.replace(text.find("\"Cy\""), 4, "\"C\\u0007y\"");
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the leaderboard reads it.
        std::ofstream(entry.path()) << text;
    }
    SignInAs("Ana");
    services->ReportScore(std::string(ServiceIds::leaderboard_top_level), 12);

    // Makes sure that the IsOpen check below is met by the platform's request and not by a board
    // left open.
    windows->Leaderboard().Close();
    desktop->ShowLeaderboardUI();
    UILeaderboard& board = windows->Leaderboard();
    ASSERT_TRUE(board.IsOpen());
    ASSERT_EQ(board.Shown().size(), 2u);
    EXPECT_EQ(board.Shown()[0].name, "Bo");
    EXPECT_EQ(board.Shown()[0].level, 40);
    EXPECT_TRUE(board.Shown()[0].isFriend);
    EXPECT_FALSE(board.Shown()[0].isPlayer);
    EXPECT_EQ(board.Shown()[1].name, "Ana");
    EXPECT_TRUE(board.Shown()[1].isPlayer);
    // Bo's 40 beats Ana's 12, so Ana is second.
    EXPECT_EQ(TextOf(board.Root(), "OwnRank"), "Your rank: #2");
    EXPECT_FALSE(Shown(board.Root(), "EmptyText"));
    // Nothing of the damaged name is on screen.
    std::function<void(const engine::Widget&)> walk = [&](const engine::Widget& w) {
        if (auto* t = dynamic_cast<const engine::WidgetText*>(&w)) {
            // '\a' is the same character 7 that was written into the profile above.
            EXPECT_EQ(t->Text().find('\a'), std::string::npos);
        }
        for (size_t i = 0; i < w.ChildCount(); ++i) walk(*w.Child(i));
    };
    walk(board.Root());
}

// Entries is called without a window, on lists made by hand. Five ids appear in the two lists
// together; two drop out, which leaves three.
TEST(UILeaderboardEntries, FriendsAndThePublicListJoinByRank) {
    ScoreList friends;
    friends.player = {"me", 0, 3};
    friends.scores = {{"bo", 50, 1}, {"me", 30, 3}};
    ScoreList everyone;
    everyone.player = {"me", 0, 3};
    // Deliberately not in rank order: Bo, ranked 1, comes third here and must still be first in
    // the result.
    everyone.scores = {{"ed", 40, 2}, {"me", 30, 3}, {"bo", 50, 1}, {"xx", 10, 4}, {"zz", 9, 5}};
    const std::vector<UserProfile> friendUsers = {{"bo", "Bo"}, {"me", "Me"}};
    const std::vector<UserProfile> everyoneUsers = {{"ed", "Ed"}, {"me", "Me"}, {"bo", "Bo"}, {"xx", "X\tX"}};
    const auto entries = UILeaderboard::Entries(friends, friendUsers, everyone, everyoneUsers);
    // "xx" has a name that would not draw and "zz" no profile: both are left out.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Bo");
    EXPECT_TRUE(entries[0].isFriend);  // on both lists, once, as a friend
    EXPECT_EQ(entries[1].name, "Ed");
    EXPECT_FALSE(entries[1].isFriend);
    EXPECT_EQ(entries[2].name, "Me");
    // The player is recognised by the id "me", which is on both lists and must appear only once.
    EXPECT_TRUE(entries[2].isPlayer);
}
