#pragma once

// Rewriting a small file that several controls, processes and users share.

#include <string>
#include <string_view>

namespace shell {

// Makes `bytes` the whole content of the regular file at `path`, created where it does not
// exist. Wherever the folder allows, the new content is written to a file beside it that then
// takes its place in one step, so that a crash never leaves a half-written file; the new file
// keeps the old one's owner and mode. Where that cannot be done (a folder that may not be
// written, a file owned by another user, a file with more than one name), the file itself is
// rewritten. A symbolic link is followed to the file it names and stays a link. A file that may
// not be written, or a name that is not a regular file, stays untouched. Returns whether the
// content was written.
//
// A temporary file has no name until it is complete where the file system offers unnamed
// files; where it does not, a temporary left by a process that no longer exists is removed by
// the next rewrite of the same file.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

} // namespace shell
