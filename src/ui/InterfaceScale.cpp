#include "ui/InterfaceScale.h"

#include "engine/Settings.h"

namespace game {

int InterfaceScale::Percent() {
    const int stored = engine::Settings::Shared().GetInt(SettingsKey, Default);
    // A hand-edited or damaged value falls back rather than drawing an unusable interface.
    return Check(stored) ? Default : stored;
}

std::optional<std::string> InterfaceScale::Check(int percent) {
    if (percent < Min || percent > Max || percent % Step != 0)
        return "the interface scale must be a multiple of " + std::to_string(Step) + " from " + std::to_string(Min) + " to " +
               std::to_string(Max);
    return std::nullopt;
}

bool InterfaceScale::Apply(int percent, std::string& error) {
    if (auto problem = Check(percent)) {
        error = *problem;
        return false;
    }
    engine::Settings& settings = engine::Settings::Shared();
    settings.SetInt(SettingsKey, percent);
    // In force even when the file cannot be written; Save logs why.
    settings.Save();
    return true;
}

}  // namespace game
