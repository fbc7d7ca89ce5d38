#pragma once
// The single reward panel. For a timed bonus it offers the normal reward or five times it with a
// rewarded video; for the DPS bonus it asks yes or no. The desktop shows no advertisements: its bridge
// answers a video at once as watched, so the panel says so beside the choice and the button pays the
// larger reward. With advertisements switched off (noAds) the panel offers the larger reward without a
// video at all. Exactly one of the normal reward, the video's result or closing ends an offer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bonuses/TimedBonusType.h"
#include "engine/Connection.h"
#include "ui/Window.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class LanguageUpdater;

class UIAdBonus : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/AdBonus";
    static constexpr std::string_view PicturePrefix = "TexturesPack/Bonus/";
    static UIAdBonus* Instance;

    // Binds to a window built from "UI/AdBonus"; throws naming the source and the widget when one is
    // missing.
    UIAdBonus(engine::Widget& root, const std::string& sourceName);
    ~UIAdBonus() override;

    // Opens the panel for a reward; bonusAction pays it (true: the enhanced reward).
    void Show(TimedBonusType bonusType, std::string_view titleWord, std::string_view bonusWord, std::string_view value,
              std::function<void(bool)> bonusAction);
    // The normal reward, then closes.
    void GrantNormalBonus();
    // The five-times (or yes) choice: a video where one can be shown, else the reward at once.
    void ShowVideo();
    // The video's outcome: pays (enhanced when watched) and closes; nothing once the offer has ended.
    void AdResult(bool result);
    // Ends the offer without paying.
    void Close() override;

    // What is shown, for tests and the console.
    bool HasOffer() const { return static_cast<bool>(bonusAction); }
    TimedBonusType Type() const { return _type; }
    const std::string& RewardText() const;

    engine::WidgetText* titleText = nullptr;
    engine::WidgetText* bonusText = nullptr;
    engine::WidgetImage* bonusImage = nullptr;
    engine::Widget* panelYesNo = nullptr;
    engine::Widget* panelNormal5X = nullptr;
    engine::Widget* panelNoAds = nullptr;
    engine::Widget* panelNoAdsYesNo = nullptr;
    engine::WidgetButton* button5X = nullptr;
    engine::WidgetText* textAd = nullptr;
    std::string openSound = "reward";
    std::function<void(bool)> bonusAction;
    bool hasAd = false;

private:
    using Window::Show;
    TimedBonusType _type = TimedBonusType::Gold;
    // The title, the reward and the offer line, in the language in force.
    std::unique_ptr<LanguageUpdater> _titleLabel, _bonusLabel, _adLabel;
    std::vector<engine::Connection> _buttons;
    engine::Connection _videoResult;
};

}  // namespace game
