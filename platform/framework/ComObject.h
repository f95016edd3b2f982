#pragma once

// What every object a module makes has in common: a reference count, the class id its factory
// made it for, and a place in the module's count of live objects (which DllCanUnloadNow asks).

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

#include <atomic>

namespace framework {

class ComObject {
public:
    ComObject();
    virtual ~ComObject();
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The interface a factory hands out first (QueryInterface starts there).
    virtual com::IUnknown* PrimaryInterface() = 0;

    const com::CLSID& ClassId() const { return classId_; }
    void SetClassId(const com::CLSID& clsid) { classId_ = clsid; }

    // Objects of this module that exist now, however they were made.
    static long LiveObjects();

protected:
    com::ULONG AddRefObject() { return ++references_; }
    // Frees the object with its last reference.
    com::ULONG ReleaseObject();

private:
    std::atomic<com::ULONG> references_{1};
    com::CLSID classId_;
};

} // namespace framework
