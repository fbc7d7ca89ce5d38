/*
 * Draws a ranked list of players from two boards that arrive in four chained answers. Show asks
 * for the friends' scores, their profiles, the public scores around the player and those profiles;
 * once the last has come, Entries merges the lists and Fill turns them into widgets. The row
 * layout is read once, in the constructor, and parsed anew for each row. Close drops the rows, and
 * an answer that finds the window closed ends the chain.
 */
#include "ui/UILeaderboard.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "lang/LanguageUpdater.h"
#include "services/PlayerName.h"
#include "services/ServiceIds.h"

namespace game {

using namespace engine;

namespace {

constexpr Color PlayerColor{1, 0.85f, 0.3f, 1};
constexpr Color FriendColor{0.55f, 0.9f, 1, 1};
constexpr Color OtherColor{1, 1, 1, 1};

}  // namespace

// The texts point into widgets the list owns; the mark's updater is owned here and stays null for
// players who are neither the user nor a friend.
struct UILeaderboard::Row {
    WidgetText* rank;
    WidgetText* name;
    WidgetText* level;
    std::unique_ptr<LanguageUpdater> mark;
};

UILeaderboard::UILeaderboard(Widget& root, const std::string& source) : Window(root) {
    _list = Require<WidgetScrollArea>(root, "List", WidgetKind::ScrollArea, source);
    _empty = Require<WidgetText>(root, "EmptyText", WidgetKind::Text, source);
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(close->onClick.Subscribe([this] { Close(); }));
    const std::pair<const char*, EnumWords> labels[] = {
        {"Title", EnumWords::Leaderboard}, {"CloseLabel", EnumWords::CloseWindow}, {"EmptyText", EnumWords::NoScores}};
    for (const auto& [name, word] : labels) {
        _labels.push_back(std::make_unique<LanguageUpdater>(Require<WidgetText>(root, name, WidgetKind::Text, source), word));
        _labels.back()->Start();
    }
    _ownRank = std::make_unique<LanguageUpdater>(Require<WidgetText>(root, "OwnRank", WidgetKind::Text, source), EnumWords::YourRank);
    _ownRank->Start();
    _rowSource = Resources::ResolveFile(RowLayoutPath).value_or(std::string(RowLayoutPath));
    auto text = Resources::LoadText(RowLayoutPath);
    if (!text) throw std::runtime_error(std::string(RowLayoutPath) + ": layout not found");
    _rowLayout = std::move(*text);
    // A broken row layout fails at start, not at the first opening.
    std::unique_ptr<Widget> probe = WidgetLayout::Parse(_rowLayout, _rowSource);
    // The probe is parsed only for this check and freed when the constructor ends; Fill looks up
    // the same four names in each row.
    for (const char* name : {"Rank", "Name", "Level", "Mark"}) Require<WidgetText>(*probe, name, WidgetKind::Text, _rowSource);
    Fill({}, 0);
}

// Defined here because the unique_ptr members need Row and LanguageUpdater as complete types, and
// the header only declares them.
UILeaderboard::~UILeaderboard() = default;

// Joins scores to profiles by user id. The friends go in first, so a player on both lists keeps
// the rank, level and friend flag of the friends' list and the public entry is skipped. A score
// without a profile, or with a name NameProblem objects to, gives no entry.
std::vector<UILeaderboard::Entry> UILeaderboard::Entries(const ScoreList& friends, const std::vector<UserProfile>& friendUsers,
                                                         const ScoreList& everyone, const std::vector<UserProfile>& everyoneUsers) {
    std::map<std::string, Entry> byId;
    // The player's id comes from the friends' list, or from the public one when it is empty there.
    const std::string& own = !friends.player.userId.empty() ? friends.player.userId : everyone.player.userId;
    auto add = [&](const ScoreList& list, const std::vector<UserProfile>& users, bool isFriend) {
        std::map<std::string, const UserProfile*> profiles;
        for (const UserProfile& u : users) profiles[u.userId] = &u;
        for (const ScoreEntry& s : list.scores) {
            auto profile = profiles.find(s.userId);
            if (profile == profiles.end() || byId.count(s.userId)) continue;
            if (!playername::NameProblem(profile->second->displayName).empty()) continue;
            byId[s.userId] = Entry{s.rank, profile->second->displayName, s.value, isFriend, s.userId == own};
        }
    };
    add(friends, friendUsers, true);
    add(everyone, everyoneUsers, false);
    std::vector<Entry> entries;
    for (auto& [id, e] : byId) entries.push_back(std::move(e));
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal ranks fall back to the name; with equal names too, the stable sort keeps the user
        // id order the map gave.
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.name < b.name;
    });
    return entries;
}

void UILeaderboard::Show() {
    Window::Show();
    if (!platform) {
        Fill({}, 0);
        return;
    }
    // The platform may answer later; each step goes on only while this window is still open.
    const std::string board(ServiceIds::leaderboard_top_level);
    // The callbacks copy this pointer: the friends' answer has to outlive this call and wait for
    // the public one.
    auto friends = std::make_shared<std::pair<ScoreList, std::vector<UserProfile>>>();
    auto ids = [](const ScoreList& list) {
        std::vector<std::string> out;
        for (const ScoreEntry& s : list.scores) out.push_back(s.userId);
        return out;
    };
    platform->LoadScores(board, LeaderboardStart::TopScores, 25, LeaderboardCollection::Social, [=, this](const ScoreList& top) {
        if (!IsOpen()) return;
        friends->first = top;
        platform->LoadUsers(ids(top), [=, this](const std::vector<UserProfile>& users) {
            if (!IsOpen()) return;
            friends->second = users;
            platform->LoadScores(board, LeaderboardStart::PlayerCentered, 25, LeaderboardCollection::Public,
                                 [=, this](const ScoreList& around) {
                                     if (!IsOpen()) return;
                                     platform->LoadUsers(ids(around), [=, this](const std::vector<UserProfile>& aroundUsers) {
                                         if (!IsOpen()) return;
                                         // The public rank counts first; if it is 0 the friends'
                                         // rank is used, and if that is 0 too, Fill hides the
                                         // line.
                                         const int32_t rank = around.player.rank ? around.player.rank : friends->first.player.rank;
                                         Fill(Entries(friends->first, friends->second, around, aroundUsers), rank);
                                     });
                                 });
        });
    });
}

void UILeaderboard::Close() {
    Window::Close();
    // The rows hold pointers into the list's widgets, so they go before the widgets are destroyed.
    _rows.clear();
    _list->DestroyChildren();
}

void UILeaderboard::Fill(const std::vector<Entry>& entries, int32_t ownRank) {
    _shown = entries;
    _rows.clear();
    _list->DestroyChildren();
    // y runs down the list. With a gap of 8 and rows 40 high, the first row sits at 8, the second
    // at 56, and after two the content is 104 high, the gap below included.
    float y = RowGap;
    for (const Entry& e : entries) {
        Widget* row = _list->AddChild(WidgetLayout::Parse(_rowLayout, _rowSource));
        row->rect.y = y;
        y += row->rect.height + RowGap;
        auto r = std::make_unique<Row>();
        r->rank = Require<WidgetText>(*row, "Rank", WidgetKind::Text, _rowSource);
        r->name = Require<WidgetText>(*row, "Name", WidgetKind::Text, _rowSource);
        r->level = Require<WidgetText>(*row, "Level", WidgetKind::Text, _rowSource);
        r->rank->SetText(e.rank > 0 ? "#" + std::to_string(e.rank) : "-");
        r->name->SetText(e.name);
        r->level->SetText(std::to_string(e.level));
        // The player's own entry can come from the friends' list with isFriend set as well, so
        // isPlayer is tested first, here and for the mark.
        const Color color = e.isPlayer ? PlayerColor : e.isFriend ? FriendColor : OtherColor;
        r->rank->color = r->name->color = r->level->color = color;
        auto* mark = Require<WidgetText>(*row, "Mark", WidgetKind::Text, _rowSource);
        mark->color = color;
        if (e.isPlayer || e.isFriend) {
            r->mark = std::make_unique<LanguageUpdater>(mark, e.isPlayer ? EnumWords::YouMark : EnumWords::FriendMark);
            r->mark->Start();
        }
        _rows.push_back(std::move(r));
    }
    _list->contentSize = {_list->rect.width, y};
    _list->SetContentOffset({0, 0});
    _empty->visible = entries.empty();
    _ownRank->text->visible = ownRank > 0;
    _ownRank->SetValue(0, "#" + std::to_string(ownRank));
}

}  // namespace game
