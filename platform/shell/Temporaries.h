#pragma once

// Paths and left-over temporaries of files written beside their destination. A temporary is
// named after its file, an infix of its writer's and that writer's process id, so that a crash
// leaves a name by which a later writer can tell whose it was.

#include <string>
#include <string_view>

namespace shell {

// The folder of `path` ("." for a bare name, "/" for a name at the root) and its last name.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Removes the regular files beside `target` named NameOf(target) + `infix` + a process id whose
// process no longer exists; those of running processes (this one included) are theirs.
void RemoveStaleTemporaries(const std::string& target, std::string_view infix);

// The same for every file of `folder` whose name ends in `ending`.
void RemoveStaleTemporariesIn(const std::string& folder, std::string_view ending,
                              std::string_view infix);

// A new, empty folder of this user's temporary files, named from `prefix` and made unique; ""
// when none can be made. Its owner removes it.
std::string MakeScratchFolder(const std::string& prefix);

} // namespace shell
