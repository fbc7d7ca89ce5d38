#include "ui/UIDailyBonus.h"

#include "bonuses/DailyBonusController.h"
#include "core/CustomDateTime.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetLayout.h"

namespace game {

using namespace engine;

UIDailyBonus* UIDailyBonus::Instance = nullptr;

UIDailyBonus::UIDailyBonus(Widget& root, const std::string& source) : Window(root) {
    dailyBonusPanel = Window::Require<Widget>(root, "dailyBonusPanel", WidgetKind::Panel, source);
    collectButton = Window::Require<WidgetButton>(root, "collectButton", WidgetKind::Button, source);
    _collect = collectButton->onClick.Subscribe([this] { Close(); });
    // The entry layout is checked now, so a broken one fails at start rather than on a new day.
    std::unique_ptr<Widget> probe = Window::LoadLayout(UIIndividualDayBonus::LayoutPath, _entrySource);
    UIIndividualDayBonus check(*probe, _entrySource);
    Instance = this;
}

UIDailyBonus::~UIDailyBonus() {
    _entries.clear();
    if (Instance == this) Instance = nullptr;
}

void UIDailyBonus::Show() {
    if (IsOpen()) return;
    const int day = DailyBonusController::GetCurrentDailyBonus();
    _entries.clear();
    dailyBonusPanel->DestroyChildren();
    todayBonus.reset();
    for (int d = 1; d <= DailyBonusController::TOTAL_DAYS; ++d) {
        const std::optional<DailyBonus> bonus = DailyBonusController::GetDailyBonus(d);
        if (!bonus) continue;
        std::unique_ptr<Widget> built = WidgetLayout::Load(UIIndividualDayBonus::LayoutPath);
        built->SetName("Day" + std::to_string(d));
        Widget* entry = dailyBonusPanel->AddChild(std::move(built));
        // A grid of Columns a row, in the order of the days.
        const int index = d - 1;
        entry->rect.x = static_cast<float>(index % Columns) * (entry->rect.width + EntryGap);
        entry->rect.y = static_cast<float>(index / Columns) * (entry->rect.height + EntryGap);
        auto ui = std::make_unique<UIIndividualDayBonus>(*entry, _entrySource);
        ui->Init(*bonus, day);
        if (d == day) todayBonus = *bonus;
        _entries.push_back(std::move(ui));
    }
    Window::Show();
}

void UIDailyBonus::Close() {
    if (!IsOpen()) return;
    Window::Close();
    // Paid once: a second close (the back key after the button) finds nothing left to pay.
    if (todayBonus) {
        const DailyBonus bonus = *todayBonus;
        todayBonus.reset();
        bonus.Grant();
    }
}

void UIDailyBonus::OfferWhenDue() {
    if (CustomDateTime::IsAvailable() && DailyBonusController::CheckDailyBonus()) {
        Show();
        return;
    }
    _onTime = CustomDateTime::OnGetTime.Subscribe([this] {
        if (DailyBonusController::CheckDailyBonus()) Show();
    });
}

}  // namespace game
