#pragma once
// The statistics window: the lifetime counters, the days since the first play and the hours played,
// read again at once when it opens and then every second while it stays open.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "engine/DateTime.h"
#include "engine/Task.h"
#include "ui/Window.h"

namespace engine {
class WidgetText;
}

namespace game {

class UIStats : public Window, public engine::TaskHost {
public:
    static constexpr std::string_view LayoutPath = "UI/Stats";
    static constexpr float RefreshSeconds = 1;
    // The value fields, in the window's order, named after their captions' words (the HUD already has
    // a "GoldText").
    static constexpr std::array<std::string_view, 12> FieldNames = {
        "TotalGoldValue",      "TotalRelicGoldValue", "EnemyKillsValue",   "BossKillsValue",
        "ExtraGoldKillsValue", "TotalTapsValue",      "TotalCriticalsValue", "TopLevelValue",
        "RestartCountValue",   "DaysFromStartValue",  "HoursPlayedValue",  "TotalTimedBonusValue"};

    UIStats(engine::Widget& root, const std::string& sourceName);
    ~UIStats() override;

    std::array<engine::WidgetText*, 12> texts{};

    void Show() override;
    void Close() override;
    // Sets the twelve texts from the game controller's statistics (nothing without one).
    void Refresh();
    // How many times the texts were set since creation (tests and the console follow the timer by it).
    uint64_t RefreshCount() const { return _refreshes; }

    // "h:m:s" of a span of hours kept to whole milliseconds, no leading zeros: 2.5 -> "2:30:0".
    static std::string FormatHoursPlayed(double hours);
    // Days from the first play to now, rounded (halves away from zero); a first play in UTC is taken to
    // local time first, as now is local.
    static long long DaysFromStart(engine::DateTime firstPlay, engine::DateTime nowLocal);

private:
    engine::Task Timer();
    engine::TaskHandle _timer;
    uint64_t _refreshes = 0;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
