/*
 * Fills a window of twelve text widgets from the game controller's statistics. The constructor
 * binds the widgets by name, Show starts a task that refreshes them in a loop with a wait between
 * rounds, and Close stops that task. Refresh builds its strings in the order of FieldNames, so a
 * value's position alone decides which widget gets it: adding or moving one means changing both
 * lists alike.
 */
#include "ui/UIStats.h"

#include <cmath>

#include "common/NumberFormatter.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"

namespace game {

using namespace engine;

UIStats::UIStats(Widget& root, const std::string& source) : Window(root) {
    for (size_t i = 0; i < FieldNames.size(); ++i) texts[i] = Require<WidgetText>(root, FieldNames[i], WidgetKind::Text, source);
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(close->onClick.Subscribe([this] { Close(); }));
}

// The timer loop works on this object's members, so it is stopped while they still exist.
UIStats::~UIStats() { StopAllTasks(); }

void UIStats::Show() {
    Window::Show();
    // Show can come twice without a Close between; the earlier loop is stopped so that one loop
    // runs at a time.
    _timer.Stop();
    _timer = StartTask(Timer());
}

void UIStats::Close() {
    Window::Close();
    _timer.Stop();
}

Task UIStats::Timer() {
    for (;;) {
        Refresh();
        co_await WaitForSeconds{RefreshSeconds};
    }
}

std::string UIStats::FormatHoursPlayed(double hours) {
    // NaN, infinite and negative hours count as 0, so the rounding below gets a finite number.
    if (!std::isfinite(hours) || hours < 0) hours = 0;
    // Rounding to milliseconds first keeps a product that lands a hair under a whole second from
    // losing that second in the division. For example 1.5125 hours is 5445000 ms, then 5445 s,
    // shown as "1:30:45".
    const auto ms = static_cast<long long>(std::llround(hours * 3600000.0));
    const long long totalSeconds = ms / 1000;
    return std::to_string(totalSeconds / 3600) + ":" + std::to_string(totalSeconds / 60 % 60) + ":" +
           std::to_string(totalSeconds % 60);
}

long long UIStats::DaysFromStart(DateTime firstPlay, DateTime nowLocal) {
    if (firstPlay.Kind() == DateTimeKind::Utc) firstPlay = firstPlay.ToLocalTime();
    return std::llround((nowLocal - firstPlay).TotalDays());
}

void UIStats::Refresh() {
    const GameController* gc = GameController::Instance;
    if (!gc) return;
    ++_refreshes;
    const Stats s = gc->stats;
    const std::string values[] = {
        NumberFormatter::Format(s.gold),
        NumberFormatter::Format(s.relicGold),
        NumberFormatter::Format(s.enemyKills),
        NumberFormatter::Format(s.bossKills),
        NumberFormatter::Format(s.extraGoldKills),
        NumberFormatter::Format(static_cast<double>(s.taps)),
        NumberFormatter::Format(static_cast<double>(s.criticals)),
        NumberFormatter::Format(s.topLevel),
        NumberFormatter::Format(s.restarts),
        std::to_string(DaysFromStart(DateTime::FromBinary(s.firstPlayDate), CustomDateTime::NowLocal())),
        FormatHoursPlayed(s.totalHoursPlayed + gc->GetHoursPlayed()),
        NumberFormatter::Format(static_cast<double>(s.timedBonus)),
    };
    for (size_t i = 0; i < texts.size(); ++i) texts[i]->SetText(values[i]);
}

}  // namespace game
