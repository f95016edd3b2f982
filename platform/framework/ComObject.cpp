/*
 * Keeps one atomic count of live objects, and deletes an object when its own count reaches zero.
 */
#include "platform/framework/ComObject.h"

namespace framework {

namespace {
std::atomic<long> liveObjects{0};
} // namespace

ComObject::ComObject() {
    ++liveObjects;
}

ComObject::~ComObject() {
    --liveObjects;
}

com::ULONG ComObject::ReleaseObject() {
    // Kept in a local because the members are gone after the delete.
    const com::ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

long ComObject::LiveObjects() {
    return liveObjects.load();
}

} // namespace framework
