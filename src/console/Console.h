#pragma once
// The game's debug console: one command per line, each answered with exactly one line of JSON. It runs
// the whole game without a window at a fixed step (headless), or beside the window. A bad command or
// argument is answered with {"error": "..."} and the game goes on.
//
// Every command is one entry of one table: its name, its usage, what it does and the function that runs
// it. `help` lists the table, and a usage error shows the entry's usage, so the two cannot drift apart.
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace game {

class GameScene;

class Console {
public:
    using Args = std::span<const std::string_view>;

    struct Command {
        std::string_view name;         // one word, or two for the forms of "buy" ("buy ally")
        std::string_view usage;        // shown by help and after "usage: " in a usage error
        std::string_view description;  // what it does, for help
        std::string (Console::*run)(Args args);  // the words after the name; throws UsageError
    };

    // The longest span one "advance" (or "hold") lets pass.
    static constexpr double MaxAdvanceSeconds = 3600;

    // Thrown by a command's function when its arguments do not fit its usage.
    struct UsageError {};

    // advanceFrames runs that many frames of the game (the headless loop's fixed step); frameStep is the
    // length of one frame in seconds.
    Console(GameScene& scene, std::function<void(long frames)> advanceFrames, double frameStep);

    // Any line at all, also bytes that are not UTF-8 or a line past LineReader::MaxLineBytes: the answer
    // is one line of JSON, and an error repeats at most a short prefix of what it was given.
    std::string Execute(std::string_view line);
    // {"error": message}, the message made valid UTF-8: for the answers the window adds.
    static std::string ErrorAnswer(std::string_view message);
    bool QuitRequested() const { return _quit; }

    // Every command, in the order help lists them.
    static std::span<const Command> Commands();

private:
    std::string Run(std::string_view line);
    std::string State() const;

    std::string Help(Args args);
    std::string StateCommand(Args args);
    std::string Tap(Args args);
    std::string Advance(Args args);
    std::string BuyPlayer(Args args);
    std::string BuyAlly(Args args);
    std::string BuySkill(Args args);
    std::string Boss(Args args);
    std::string LeaveBoss(Args args);
    std::string Set(Args args);
    std::string Format(Args args);
    std::string Notation(Args args);
    std::string Scale(Args args);
    std::string Language(Args args);
    std::string SettingCommand(Args args);
    std::string FormatTime(Args args);
    std::string Ui(Args args);
    std::string Press(Args args);
    std::string Hold(Args args);
    std::string PowerUpCommand(Args args);
    std::string SaveCommand(Args args);
    std::string ExportCommand(Args args);
    std::string ImportCommand(Args args);
    std::string BackupsCommand(Args args);
    std::string Quit(Args args);
    std::string RestartRun(Args args);
    std::string RelicBuy(Args args);
    std::string RelicUp(Args args);
    std::string RelicRefresh(Args args);
    // The bonuses, one function a kind.
    std::string BonusTimed(Args args);
    std::string BonusTimedSend(Args args);
    std::string BonusDps(Args args);
    std::string Bonus(Args args);
    std::string TutorialSkip(Args args);
    std::string BonusTimedTap();
    std::string BonusDailyCollect();
    std::string ShopBuy(Args args);
    std::string ShopUse(Args args);
    std::string ShopPress(Args args, bool storedUseOnly);
    // The game services.
    std::string ServicesSignIn(Args args);
    std::string ServicesSignOut(Args args);
    std::string CloudSave(Args args);
    std::string CloudLoad(Args args);
    std::string CloudList(Args args);
    std::string Leaderboard(Args args);

    GameScene& _scene;
    std::function<void(long)> _advance;
    double _frameStep;
    bool _quit = false;
};

}  // namespace game
