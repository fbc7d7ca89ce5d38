#pragma once
// The game's own leaderboard screen: the highest levels reached by the players sharing the cloud folder,
// by rank, friends marked and the player's own row and rank shown. It reads the board from the services
// platform each time it opens; names come from other profiles' files and a name that would not draw as
// written leaves its row out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "services/ServicesPlatform.h"
#include "ui/Window.h"

namespace engine {
class WidgetScrollArea;
class WidgetText;
}  // namespace engine

namespace game {

class LanguageUpdater;

class UILeaderboard : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/Leaderboard";
    static constexpr std::string_view RowLayoutPath = "UI/LeaderboardRow";
    static constexpr float RowGap = 8;

    struct Entry {
        int32_t rank = 0;
        std::string name;
        int64_t level = 0;
        bool isFriend = false;
        bool isPlayer = false;
    };

    UILeaderboard(engine::Widget& root, const std::string& sourceName);
    ~UILeaderboard() override;

    // Where Show reads the board (the friends' top rows and the public rows around the player); without
    // one the window opens empty.
    ServicesPlatform* platform = nullptr;

    void Show() override;
    void Close() override;
    // The friends' and the public board with their players' profiles, joined by rank: what the window
    // lists. A player on both lists shows once, as a friend.
    static std::vector<Entry> Entries(const ScoreList& friends, const std::vector<UserProfile>& friendUsers,
                                      const ScoreList& everyone, const std::vector<UserProfile>& everyoneUsers);
    // Rebuilds the rows; ownRank 0 hides the player's rank.
    void Fill(const std::vector<Entry>& entries, int32_t ownRank);
    const std::vector<Entry>& Shown() const { return _shown; }

private:
    struct Row;
    engine::WidgetScrollArea* _list = nullptr;
    engine::WidgetText* _empty = nullptr;
    std::string _rowSource;
    std::string _rowLayout;
    std::vector<Entry> _shown;
    std::vector<std::unique_ptr<Row>> _rows;
    std::vector<std::unique_ptr<LanguageUpdater>> _labels;
    std::unique_ptr<LanguageUpdater> _ownRank;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
