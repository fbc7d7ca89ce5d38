#pragma once
// The daily bonus panel: the fifteen days of the cycle with today's marked and the days already
// collected in this cycle faint. Closing it (its button or the back key) is how today's bonus is
// collected; the amounts are those worked out when it opened. It is offered once the game has
// started, at once when network time is known and a bonus is due, else when the time arrives.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bonuses/DailyBonus.h"
#include "engine/Connection.h"
#include "ui/UIIndividualDayBonus.h"
#include "ui/Window.h"

namespace engine {
class WidgetButton;
}  // namespace engine

namespace game {

class UIDailyBonus : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/DailyBonusPanel";
    static constexpr int Columns = 5;
    static constexpr float EntryGap = 16;
    static UIDailyBonus* Instance;

    // Binds to a window built from "UI/DailyBonusPanel" and checks the entry layout; throws naming the
    // source and the widget when one is missing.
    UIDailyBonus(engine::Widget& root, const std::string& sourceName);
    ~UIDailyBonus() override;

    engine::Widget* dailyBonusPanel = nullptr;  // holds the day entries
    engine::WidgetButton* collectButton = nullptr;
    std::optional<DailyBonus> todayBonus;

    // Builds the fifteen entries for the day due now and opens; nothing when already open. Throws like
    // DailyBonusController::GetCurrentDailyBonus when no bonus is due.
    void Show() override;
    // Hides the panel, then pays today's bonus.
    void Close() override;
    // Shows the panel now when network time is known and a bonus is due; otherwise checks again when
    // the network time arrives.
    void OfferWhenDue();
    const std::vector<std::unique_ptr<UIIndividualDayBonus>>& Entries() const { return _entries; }

private:
    std::string _entrySource;
    std::vector<std::unique_ptr<UIIndividualDayBonus>> _entries;
    // Last, so they end first.
    engine::Connection _collect;
    engine::Connection _onTime;
};

}  // namespace game
