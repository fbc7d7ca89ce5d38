/*
 * Reads and changes the player's settings, either through typed methods or by key and text through
 * Set and Get. Set checks the text against what the key takes, then calls the key's typed setter
 * or, for keys without one, writes the store directly. Where a live object such as the
 * SoundController or the LanguageSet exists, values are read from it and changes go through it;
 * otherwise the shared engine settings stand in. The interface scale and the cloud folder pass
 * through replaceable functions, whose defaults do the storing.
 */
#include "ui/UISettingsKeys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/GameController.h"
#include "engine/Settings.h"
#include "lang/LanguageSet.h"
#include "presentation/SoundController.h"
#include "ui/InterfaceScale.h"

namespace game {

namespace {

// Set refuses a key that has no row here, and puts the second text into its refusal, as in
// "soundVolume takes 0 to 1". A new key needs a row, a larger array size and a branch in both Set
// and Get; without its own branch in Set it would fall into the last one and be checked as a
// number from 1 to 45.
constexpr std::array<UISettingsKeys::Key, 16> KeyTable = {{
    {"Language", "en, es, fr, pt or 0 to 3"},
    {"Notation", "0 simplified, 1 scientific, 2 engineering, 3 short scale"},
    {"PowerUpNotification", "0 or 1"},
    {"BonusDPSNotification", "0 or 1"},
    {"OfflineGoldNotification", "0 or 1"},
    {"DailyBonusNotification", "0 or 1"},
    {"DesktopNotifications", "0 or 1"},
    {"soundVolume", "0 to 1"},
    {"musicVolume", "0 to 1"},
    {"musicId", "0 (tracks in turn) to 3"},
    {"InterfaceScale", "a multiple of 5 from 75 to 150 (percent)"},
    {"CloudFolder", "a folder"},
    {"AutosaveSeconds", "5 to 3600"},
    {"SaveBackups", "0 to 100"},
    {"BackgroundFps", "1 to 45"},
    {"NtpServer", "host:port"},
}};

// The order is fixed: SetNotification and Notification pick the GameController setting by position
// in this array.
constexpr std::array<std::string_view, 4> NotificationKeys = {"PowerUpNotification", "BonusDPSNotification",
                                                              "OfflineGoldNotification", "DailyBonusNotification"};

engine::Settings& Store() { return engine::Settings::Shared(); }

void SaveInt(std::string_view key, int value) {
    Store().SetInt(std::string(key), value);
    Store().Save();
}

// The whole text has to be the number: "12x" stops at the x and is refused, as are an empty text,
// a leading space or plus sign, and a number too big for int. The output is written only on
// success, so a refused text leaves the caller's value alone.
bool ParseInt(std::string_view text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

bool ParseUnit(std::string_view text, float& out) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The finite test is needed because from_chars also reads "nan", and a NaN would pass both
    // range comparisons.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 || value > 1) return false;
    out = static_cast<float>(value);
    return true;
}

// "host:port" with a port from 1 to 65535 and a host without spaces.
bool ValidServer(std::string_view text) {
    // Splits at the last colon, so a host that itself holds colons keeps them and only the final
    // part is read as the port. A colon in first place means an empty host and is refused; an
    // empty port fails in ParseInt.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (text.substr(0, colon).find_first_of(" \t") != std::string_view::npos) return false;
    int port = 0;
    return ParseInt(text.substr(colon + 1), 1, 65535, port);
}

int LanguagePosition() {
    const auto& offered = LanguageSet::languagesConversor;
    // Without a LanguageSet the stored number is used, brought into 0 to 3 in case the store holds
    // something else.
    if (!LanguageSet::Instance()) return std::clamp(Store().GetInt(std::string(LanguageSet::SettingsKey), 0), 0, 3);
    auto it = std::find(offered.begin(), offered.end(), LanguageSet::GetLanguage());
    // A current language that is not among those offered is reported as position 0.
    return it == offered.end() ? 0 : static_cast<int>(it - offered.begin());
}

}  // namespace

// A replacement for either function takes over the storing as well, because the setters call
// nothing else once one is set.
std::function<void(int)> UISettingsKeys::applyInterfaceScale = &UISettingsKeys::StoreInterfaceScale;
std::function<void(const std::string&)> UISettingsKeys::applyCloudFolder = &UISettingsKeys::StoreCloudFolder;

std::span<const UISettingsKeys::Key> UISettingsKeys::Keys() { return KeyTable; }

void UISettingsKeys::SetLanguage(int position) {
    const auto& offered = LanguageSet::languagesConversor;
    // A position out of range is moved to the nearest end: -1 becomes 0, and one past the end
    // becomes the last language.
    position = std::clamp(position, 0, static_cast<int>(offered.size()) - 1);
    if (LanguageSet::Instance()) LanguageSet::SetLanguage(offered[static_cast<size_t>(position)]);  // stores it
    else SaveInt(LanguageSet::SettingsKey, position);
}

// Returns whether the notation changed. Setting the style already in force stops early, with
// nothing stored and no message sent.
bool UISettingsKeys::SetNotation(int style) {
    style = std::clamp(style, 0, NumberFormatter::StyleCount - 1);
    if (static_cast<int>(NumberFormatter::style) == style) return false;
    // Has to come before the message, since its handlers, such as the settings window's, format
    // their text with this style.
    NumberFormatter::style = static_cast<NumberFormatter::Style>(style);
    SaveInt("Notation", style);
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, false);
    if (GameController* gc = GameController::Instance) {
        // The amounts have not changed; they are announced again so that listeners write them anew
        // in the new notation.
        gc->GoldUpdateAction.Invoke(gc->Gold());
        gc->PreRelicGoldUpdateAction.Invoke(gc->PreRelicGold());
        gc->RelicGoldUpdateAction.Invoke(gc->RelicGold());
    }
    return true;
}

// A key outside the four changes nothing here, and Notification answers false for it.
void UISettingsKeys::SetNotification(std::string_view key, bool on) {
    if (key == NotificationKeys[0]) GameController::PowerUpNotification(on);
    else if (key == NotificationKeys[1]) GameController::BonusDPSNotification(on);
    else if (key == NotificationKeys[2]) GameController::OfflineGoldNotification(on);
    else if (key == NotificationKeys[3]) GameController::DailyBonusNotification(on);
}

bool UISettingsKeys::Notification(std::string_view key) {
    if (key == NotificationKeys[0]) return GameController::PowerUpNotification();
    if (key == NotificationKeys[1]) return GameController::BonusDPSNotification();
    if (key == NotificationKeys[2]) return GameController::OfflineGoldNotification();
    if (key == NotificationKeys[3]) return GameController::DailyBonusNotification();
    return false;
}

void UISettingsKeys::SetDesktopNotifications(bool on) { SaveInt("DesktopNotifications", on ? 1 : 0); }

// Counts as on until something is stored, and after that only a stored 1 means on.
bool UISettingsKeys::DesktopNotifications() { return Store().GetInt("DesktopNotifications", 1) == 1; }

// The running sound takes the volume either way; store decides only whether it is also written to
// the settings. With store false and no SoundController, the call leaves nothing behind.
void UISettingsKeys::SetSoundVolume(float volume, bool store) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (SoundController* sound = SoundController::Instance) sound->SetSoundVolume(volume);
    if (!store) return;
    Store().SetFloat("soundVolume", volume);
    Store().Save();
}

void UISettingsKeys::SetMusicVolume(float volume, bool store) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (SoundController* sound = SoundController::Instance) sound->SetMusicVolume(volume);
    if (!store) return;
    Store().SetFloat("musicVolume", volume);
    Store().Save();
}

// Asks the live sound first, because it may hold a volume that was applied without being stored.
float UISettingsKeys::SoundVolume() {
    if (SoundController* sound = SoundController::Instance) return sound->GetSoundVolume();
    return Store().GetFloat("soundVolume", 1);
}

float UISettingsKeys::MusicVolume() {
    if (SoundController* sound = SoundController::Instance) return sound->GetMusicVolume();
    return Store().GetFloat("musicVolume", 1);
}

// The id is passed on as given. Set has checked it against 0 to 3 by then; other callers must
// bring a valid one.
void UISettingsKeys::SetMusicTrack(int id) {
    if (SoundController* sound = SoundController::Instance) sound->ChangeTrack(id);  // stores it
    else SaveInt("musicId", id);
}

int UISettingsKeys::MusicTrack() {
    if (SoundController* sound = SoundController::Instance) return sound->musicId;
    return Store().GetInt("musicId", 0);
}

// Adding half a step before the integer division rounds to the nearest step: with a step of 5, 87
// becomes 89 / 5 * 5 = 85 and 88 becomes 90. The limits are applied after rounding, so 60 ends at
// 75 with a range of 75 to 150, and both limits must themselves be scales on offer.
void UISettingsKeys::SetInterfaceScale(int percent) {
    // A control's value is brought to the nearest scale on offer rather than refused.
    percent = std::clamp((percent + InterfaceScaleStep / 2) / InterfaceScaleStep * InterfaceScaleStep, MinInterfaceScale, MaxInterfaceScale);
    // An empty function is allowed here, and the scale then goes straight to the default.
    if (applyInterfaceScale) applyInterfaceScale(percent);
    else StoreInterfaceScale(percent);
}

int UISettingsKeys::InterfaceScale() { return game::InterfaceScale::Percent(); }

void UISettingsKeys::StoreInterfaceScale(int percent) {
    std::string error;
    game::InterfaceScale::Apply(percent, error);  // SetInterfaceScale passes only scales on offer
}

void UISettingsKeys::SetCloudFolder(const std::string& folder) {
    if (applyCloudFolder) applyCloudFolder(folder);
    else StoreCloudFolder(folder);
}

void UISettingsKeys::StoreCloudFolder(const std::string& folder) {
    Store().SetString("CloudFolder", folder);
    Store().Save();
}

// Returns an empty string on success and otherwise the reason for refusing. Each branch finishes
// its checks before it calls a setter, so a refused value changes nothing.
std::string UISettingsKeys::Set(std::string_view key, std::string_view value) {
    auto known = std::find_if(KeyTable.begin(), KeyTable.end(), [&](const Key& k) { return k.name == key; });
    if (known == KeyTable.end()) return "unknown setting (setting lists them)";
    const std::string refusal = std::string(key) + " takes " + std::string(known->values);
    int n = 0;
    float f = 0;
    if (key == "Language") {
        // A language tag is tried first and a position from 0 to 3 only if the text is not one. A
        // tag for a language that is not offered is refused without trying it as a number.
        if (auto code = LanguageCodeFromTag(value)) {
            const auto& offered = LanguageSet::languagesConversor;
            auto it = std::find(offered.begin(), offered.end(), *code);
            if (it == offered.end()) return refusal;
            n = static_cast<int>(it - offered.begin());
        } else if (!ParseInt(value, 0, 3, n)) {
            return refusal;
        }
        SetLanguage(n);
    } else if (key == "Notation") {
        if (!ParseInt(value, 0, NumberFormatter::StyleCount - 1, n)) return refusal;
        SetNotation(n);
    } else if (std::find(NotificationKeys.begin(), NotificationKeys.end(), key) != NotificationKeys.end()) {
        if (!ParseInt(value, 0, 1, n)) return refusal;
        SetNotification(key, n == 1);
    } else if (key == "DesktopNotifications") {
        if (!ParseInt(value, 0, 1, n)) return refusal;
        SetDesktopNotifications(n == 1);
    } else if (key == "soundVolume" || key == "musicVolume") {
        if (!ParseUnit(value, f)) return refusal;
        if (key == "soundVolume") SetSoundVolume(f, true);
        else SetMusicVolume(f, true);
    } else if (key == "musicId") {
        if (!ParseInt(value, 0, 3, n)) return refusal;
        SetMusicTrack(n);
    } else if (key == "InterfaceScale") {
        // Checked strictly here, because the rounding in SetInterfaceScale would otherwise quietly
        // turn a typed 87 into 85.
        if (!ParseInt(value, MinInterfaceScale, MaxInterfaceScale, n) || game::InterfaceScale::Check(n)) return refusal;
        SetInterfaceScale(n);
    } else if (key == "CloudFolder") {
        // A zero character is refused because a path handed on as a C string would end there.
        if (value.empty() || value.find('\0') != std::string_view::npos) return refusal;
        SetCloudFolder(std::string(value));
    } else if (key == "NtpServer") {
        if (!ValidServer(value)) return refusal;
        Store().SetString("NtpServer", std::string(value));
        Store().Save();
    } else {
        // Read when the game starts: stored for the next run.
        const int low = key == "AutosaveSeconds" ? 5 : key == "SaveBackups" ? 0 : 1;
        // The last value in each of these chains belongs to BackgroundFps, 1 to 45, the remaining
        // key that reaches this branch.
        const int high = key == "AutosaveSeconds" ? 3600 : key == "SaveBackups" ? 100 : 45;
        if (!ParseInt(value, low, high, n)) return refusal;
        SaveInt(key, n);
    }
    return {};
}

// Gives an int for switches, positions and counts, a float for the two volumes and a string for
// the folder and the server. A key without a line here gives nullopt, so a caller can tell it from
// a setting whose value is 0 or empty.
std::optional<UISettingsKeys::Value> UISettingsKeys::Get(std::string_view key) {
    if (key == "Language") return LanguagePosition();
    if (key == "Notation") return static_cast<int>(NumberFormatter::style);
    if (std::find(NotificationKeys.begin(), NotificationKeys.end(), key) != NotificationKeys.end()) return Notification(key) ? 1 : 0;
    if (key == "DesktopNotifications") return DesktopNotifications() ? 1 : 0;
    if (key == "soundVolume") return SoundVolume();
    if (key == "musicVolume") return MusicVolume();
    if (key == "musicId") return MusicTrack();
    if (key == "InterfaceScale") return InterfaceScale();
    if (key == "CloudFolder") return Store().GetString("CloudFolder");
    if (key == "NtpServer") return Store().GetString("NtpServer", "pool.ntp.org:123");
    // For this key and the two after it, the number given is what gets reported while nothing is
    // stored. Once Set has stored a value, that one is returned even if the running game started
    // with another.
    if (key == "AutosaveSeconds") return Store().GetInt("AutosaveSeconds", 30);
    if (key == "SaveBackups") return Store().GetInt("SaveBackups", 10);
    if (key == "BackgroundFps") return Store().GetInt("BackgroundFps", 15);
    return std::nullopt;
}

}  // namespace game
