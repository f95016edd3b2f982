#pragma once

// A file that appears under its name only when it is complete, and never over anything that
// already has that name: a file of any mode, a symbolic link (dangling or not), a folder.
//
// The data goes into an unnamed temporary file in the destination's folder (O_TMPFILE), which
// is linked in at the end; a crash leaves nothing. Where the file system has no unnamed files,
// a temporary named "<destination>.partial-<process id>" is used instead and put into place by
// a rename that refuses an existing name; opening one first removes this destination's
// temporaries whose process is gone.

#include <string>

namespace expand {

enum class TemporaryKind {
    Unnamed, // unnamed where the file system allows it, else named
    Named,   // always named (what a file system without unnamed files gets)
};

class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Opens the temporary for writing. Returns 0 or the errno value of the failure.
    int Open(const std::string& destination, TemporaryKind kind = TemporaryKind::Unnamed);

    // The temporary's descriptor, open for writing; -1 before Open.
    int Descriptor() const { return fd_; }

    // Gives the file its name. Returns 0, EEXIST when something has the name already (it is
    // left untouched), or another errno value. Closes the file either way.
    int Publish();

    // The name a named temporary of `destination` gets in this process: the destination, this
    // and the process id.
    static constexpr const char* kTemporaryInfix = ".partial-";
    static std::string TemporaryName(const std::string& destination);

private:
    void Discard();

    int fd_ = -1;
    std::string destination_;
    std::string temporary_; // empty for an unnamed file
};

} // namespace expand
