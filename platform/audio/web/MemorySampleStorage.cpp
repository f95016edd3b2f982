// Sample storage in the browser: plain memory of the module's heap. The page hands the engine
// its files through the in-memory file system, so there is no page cache to map a WAV from and
// no file that can shrink under a mapping: MapFile maps nothing (every sound is decoded or taken
// from the page's decoding), and a decoded sound's buffer grows and is trimmed by realloc.
#include "platform/audio/SampleStorage.h"
#include "platform/audio/SoundCounters.h"
#include "platform/audio/web/SampleRegions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace audio::web {
namespace {

std::vector<SampleRegion>& Regions() {
    static auto* regions = new std::vector<SampleRegion>;
    return *regions;
}
uint32_t gLastSerial = 0;

// False when memory is short for the entry; the storage is then not made.
bool AddRegion(const void* base, size_t bytes) {
    try {
        Regions().push_back(SampleRegion{uintptr_t(base), bytes, ++gLastSerial});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void RemoveRegion(const void* base) {
    std::erase_if(Regions(), [base](const SampleRegion& r) { return r.base == uintptr_t(base); });
}

} // namespace

const std::vector<SampleRegion>& SampleRegions() {
    return Regions();
}

} // namespace audio::web

namespace audio::detail {
namespace {

// At least one sample, so that an empty sound still has an address of its own.
size_t BytesFor(size_t samples) {
    return (samples == 0 ? 1 : samples) * sizeof(int16_t);
}

} // namespace

std::unique_ptr<SampleStorage> SampleStorage::Allocate(size_t samples) {
    if (samples > SIZE_MAX / 4)
        return nullptr;
    const size_t bytes = BytesFor(samples);
    void* base = std::calloc(1, bytes);
    if (base == nullptr)
        return nullptr;
    if (!web::AddRegion(base, bytes)) {
        std::free(base);
        return nullptr;
    }
    std::unique_ptr<SampleStorage> storage(new SampleStorage);
    storage->base_ = base;
    storage->mappedBytes_ = bytes;
    storage->data_ = static_cast<int16_t*>(base);
    storage->count_ = samples;
    CountStorage(+1, int64_t(samples));
    return storage;
}

std::unique_ptr<SampleStorage> SampleStorage::MapFile(int /*fd*/, uint64_t /*offset*/,
                                                      size_t /*samples*/) {
    return nullptr;
}

SampleStorage::~SampleStorage() {
    CountStorage(-1, -int64_t(count_));
    web::RemoveRegion(base_);
    std::free(base_);
}

void SampleStorage::ReleasePages(size_t /*from*/, size_t /*to*/) const {}

// Plain memory is there as soon as it is allocated.
void SampleStorage::PrepareToWrite(size_t /*from*/, size_t /*to*/) const {}

void SampleStorage::BringIn(size_t /*from*/, size_t /*to*/) const {}

bool SampleStorage::Resize(size_t samples) {
    if (mapped_ || samples > SIZE_MAX / 4)
        return false;
    const size_t bytes = BytesFor(samples);
    if (bytes != mappedBytes_) {
        void* moved = std::realloc(base_, bytes);
        if (moved == nullptr)
            return false;
        // A new serial wherever it lies now; the entry given up leaves room for it.
        web::RemoveRegion(base_);
        web::AddRegion(moved, bytes);
        // What grows reads as zeros until written, as new pages do natively.
        if (bytes > mappedBytes_)
            std::memset(static_cast<char*>(moved) + mappedBytes_, 0, bytes - mappedBytes_);
        base_ = moved;
        mappedBytes_ = bytes;
        data_ = static_cast<int16_t*>(moved);
    }
    if (samples > count_)
        CountGrowth();
    CountStorage(0, int64_t(samples) - int64_t(count_));
    count_ = samples;
    return true;
}

} // namespace audio::detail
