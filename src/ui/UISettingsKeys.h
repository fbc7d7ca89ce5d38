#pragma once
// Every setting the player can change, with the one function that applies each. The settings windows'
// controls and the console's `setting KEY VALUE` both end here, so a value set either way is checked,
// applied and stored the same. A value out of its range is refused with a sentence and nothing is
// written.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ui/InterfaceScale.h"

namespace game {

class UISettingsKeys {
public:
    using Value = std::variant<int, float, std::string>;
    struct Key {
        std::string_view name;
        std::string_view values;  // what it takes, for the console's help and errors
    };

    static constexpr int MinInterfaceScale = game::InterfaceScale::Min;
    static constexpr int MaxInterfaceScale = game::InterfaceScale::Max;
    static constexpr int InterfaceScaleStep = game::InterfaceScale::Step;

    // The keys `setting` knows, in the console's order.
    static std::span<const Key> Keys();
    // Checks the text and applies it; empty on success, else why it was refused (nothing changed).
    static std::string Set(std::string_view key, std::string_view value);
    // The value in force (the stored one, or its default); none for a key that is not a setting.
    static std::optional<Value> Get(std::string_view key);

    // The controls' functions. Each stores its key and saves the settings file.
    // A position of the language list (English, Spanish, French, Portuguese).
    static void SetLanguage(int position);
    // The notation of NumberFormatter::Style; false (nothing sent, nothing redrawn) when it is already
    // the one in force. Otherwise the amounts on screen are redrawn at once.
    static bool SetNotation(int style);
    // One of the four notification keys ("PowerUpNotification", ...).
    static void SetNotification(std::string_view key, bool on);
    static bool Notification(std::string_view key);
    static void SetDesktopNotifications(bool on);
    static bool DesktopNotifications();
    // 0 to 1; 0 switches the channel off. The audio window stores the volumes when it closes (store
    // false while the slider moves), the console at once.
    static void SetSoundVolume(float volume, bool store);
    static void SetMusicVolume(float volume, bool store);
    static float SoundVolume();
    static float MusicVolume();
    // 0: the tracks in turn; 1 to 3: one track.
    static void SetMusicTrack(int id);
    static int MusicTrack();
    // A percentage from MinInterfaceScale to MaxInterfaceScale (brought to the nearest step on offer
    // here): the hook applies it, by default through InterfaceScale::Apply.
    static void SetInterfaceScale(int percent);
    static int InterfaceScale();
    // A folder for the cloud saves (not empty).
    static void SetCloudFolder(const std::string& folder);

    // What applying a scale or a cloud folder does; the defaults put the scale in force through
    // InterfaceScale::Apply and store the folder.
    static std::function<void(int percent)> applyInterfaceScale;
    static std::function<void(const std::string& folder)> applyCloudFolder;
    static void StoreInterfaceScale(int percent);
    static void StoreCloudFolder(const std::string& folder);
};

}  // namespace game
