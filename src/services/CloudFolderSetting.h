#pragma once
// Where the cloud folder is: the command line's --cloud-dir for this run, else the settings key
// "CloudFolder", else "cloud" inside the data folder. The settings window and the console's
// `setting CloudFolder DIR` change the key through ApplyCloudFolder.
#include <string>

namespace game::cloudfolder {

// --cloud-dir of this run; empty when not given.
extern std::string commandLineFolder;

// The folder the game services use.
std::string Resolve(const std::string& dataFolder);
// Keeps folder as the key (empty: back to the default) and moves the running game services to it,
// unless --cloud-dir rules this run (note then says so). false and why when the folder cannot be one:
// not an absolute path, not a folder, or text a path should not hold.
bool ApplyCloudFolder(const std::string& folder, std::string& error, std::string* note = nullptr);

}  // namespace game::cloudfolder
