#pragma once
// One ship's panel in the tabs: the player's ship or one ally. It shows the ship's name, level,
// picture and damage, the one-level button with its price and gain, and three extended buttons (x10,
// x100 and the most levels the gold buys) that come out while the player buys quickly or holds the
// button, and go away two seconds after the last purchase. An ally's panel also shows its ten skill
// icons, opens the ally's detail window when its picture is tapped, and carries the "new" marker from
// the moment the ally becomes affordable until it is bought.
//
// The panel only reads and writes its widgets (built from "UI/ShipPanel"); the ship and the game
// controller decide everything else. Multi-level purchases never pass an ally's evolution level: the
// evolution is bought alone, at its fivefold price.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "engine/DateTime.h"
#include "engine/Widget.h"

namespace engine {
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class Ally;
class BaseMessage;
class BaseShip;
class GameController;
class LanguageUpdater;

class UIShip {
public:
    static constexpr std::string_view LayoutPath = "UI/ShipPanel";
    // A purchase within this long of the previous one brings out the extended buttons, and so does
    // holding the button this long; a press this long or longer buys nothing on release.
    static constexpr double quickMilliseconds = 500;
    // The extended buttons go away this long after the last purchase or hold.
    static constexpr double extendedMilliseconds = 2000;
    static constexpr engine::Color levelUpTint{0, 0.7098f, 1, 1};
    static constexpr engine::Color evolveTint{0, 0.7098f, 0, 1};

    // Modifier keys the window holds while the one-level button is clicked: Shift buys up to 10 levels,
    // Ctrl up to 100 (Ctrl wins when both are held), as many of them as the gold pays for and the next
    // evolution allows.
    struct BulkKeys {
        bool shift = false;
        bool ctrl = false;
        int Amount() const { return ctrl ? 100 : shift ? 10 : 1; }
    };

    // A localized label whose key is named (the ships, relics, skills and items name their words): a
    // LanguageUpdater of that key, movable so panels can hold it by value. An empty or unknown name
    // shows only the texts before and after it.
    class Label {
    public:
        Label();
        explicit Label(engine::WidgetText* text, std::string word = {});
        Label(Label&&) noexcept;
        Label& operator=(Label&&) noexcept;
        ~Label();
        engine::WidgetText* Text() const;
        const std::string& Word() const { return _word; }
        void Word(std::string_view word);
        const std::string& PreText() const;
        void PreText(std::string_view text);
        const std::string& PostText() const;
        void PostText(std::string_view text);
        // Replaces value `index`, or appends when there is none at that position yet.
        void SetValue(size_t index, std::string value);
        void Refresh();
        LanguageUpdater* Updater() const { return _label.get(); }

    private:
        void Apply();
        std::string _word;
        std::unique_ptr<LanguageUpdater> _label;
        engine::WidgetText* _text = nullptr;
        bool _known = false;
    };

    // Binds to a panel built from "UI/ShipPanel" (named in errors as sourceName). Throws
    // std::runtime_error naming the source and the widget when one is missing or of the wrong type.
    // The panel starts hidden; ship may be null only for a layout check.
    UIShip(engine::Widget& panel, BaseShip* ship, const std::string& sourceName);
    ~UIShip();
    UIShip(const UIShip&) = delete;
    UIShip& operator=(const UIShip&) = delete;

    // Widgets, named in the layout like these fields.
    Label nameText, levelText, damageText;
    engine::WidgetImage* image = nullptr;
    engine::WidgetImage* background = nullptr;
    engine::Widget* imageNew = nullptr;
    engine::WidgetButton* infoButton = nullptr;  // the picture, tapped for the ally's detail window
    engine::WidgetButton* levelUpButton = nullptr;
    engine::WidgetText* goldText = nullptr;
    Label addDamageText;
    engine::WidgetButton* levelUpButton10 = nullptr;
    engine::WidgetText* goldText10 = nullptr;
    Label addDamageText10;
    engine::WidgetButton* levelUpButton100 = nullptr;
    engine::WidgetText* goldText100 = nullptr;
    Label addDamageText100;
    engine::WidgetButton* levelUpButtonMax = nullptr;
    engine::WidgetText* goldTextMax = nullptr;
    Label addDamageTextMax;
    engine::WidgetText* levelUpTextButtonMax = nullptr;
    engine::Widget* panelImageSkills = nullptr;
    std::vector<engine::WidgetImage*> imageSkills;

    BaseShip* ship = nullptr;
    UIShip* NextAlly = nullptr;  // the next ally's panel, revealed when this ally is bought
    const BulkKeys* bulkKeys = nullptr;
    int32_t maxLevelUp = 0;
    engine::DateTime lastClick;
    bool showingExtendedButtons = false;
    engine::DateTime timeDown;
    bool isDown = false;
    bool shown = false;
    std::string damageType;  // "TapDmg" for the player's ship, "DPS" for allies

    engine::Widget& Panel() const { return *_panel; }
    Ally* AsAlly() const { return _ally; }
    bool IsPlayer() const { return ship && !_ally; }

    // When the panel starts: the player's panel shows itself; ally panels wait for the game controller.
    void Start();
    // Subscribes to the ship, the game controller and the bus, refreshes and shows the panel. An ally
    // panel that is already visible is left as it is.
    void Show();
    void Hide();
    void Refresh();
    void RefreshGold(double gold);
    void RefreshSkills();
    // Every 0.1 s while playing: a held button brings out the extended buttons, which go away two
    // seconds after the last purchase or hold.
    void RefreshTimer();
    void ShowExtendedLevelUpButtons();
    void HideExtendedLevelUpButtons();

    // Button handlers.
    void LevelUp(int amount);
    void LevelUpMax();
    void ShowShipInfo();
    void PointerDown();
    void PointerUp();
    void Click();

    // Bus handlers: a restart hides the "new" marker, a notation change refreshes the amounts.
    bool Restart(BaseMessage* message);
    bool RefreshMessage(BaseMessage* message);

private:
    template <class T>
    T* Require(const char* name, const std::string& source);
    Label RequireLabel(const char* name, const std::string& source);
    void CoverInfo();
    // The extended buttons are in and the panel shows what they cover.
    bool Settled() const;
    // The one-level button is usable exactly when its price is within the gold.
    void RefreshAffordable(double gold);
    double CurrentGold() const;
    bool NormalPurchase() const;

    engine::Widget* _panel;
    Ally* _ally = nullptr;
    // Last, so they end first: the panel's buttons, and what Show follows until Hide (the ship, the game
    // controller, the bus).
    std::vector<engine::Connection> _buttons;
    std::vector<engine::Connection> _followed;
};

}  // namespace game
