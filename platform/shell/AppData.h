#pragma once

#include <string>

namespace shell {

// The shared application-data folder, without a trailing slash: $XDG_DATA_HOME, else
// ~/.local/share. Returns false when neither can be found. `currentUser` is accepted for
// symmetry with platforms that tell the two apart; here both are the user's folder.
bool FindAppDataFolder(std::string& path, bool currentUser);

// The folder that holds the running module, with a trailing slash.
std::string ModuleFolder();

// Creates a folder and any missing parents; an error (the folder existing already, among
// others) is ignored.
void CreateFolder(const std::string& path);

} // namespace shell
