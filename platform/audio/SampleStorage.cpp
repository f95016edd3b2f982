#include "platform/audio/SampleStorage.h"

#include "platform/audio/MappingGuard.h"
#include "platform/audio/SoundCounters.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace audio::detail {
namespace {

// Under AddressSanitizer the rest of the last page is marked as not to be read, as the end of
// a heap block would be, so a reader that runs past the sound is caught.
void MarkEnd(void* base, size_t mappedBytes, const int16_t* end) {
#if defined(__SANITIZE_ADDRESS__)
    // Clears the mark of an earlier, shorter length first, since Resize may grow the sound within
    // the same pages.
    ASAN_UNPOISON_MEMORY_REGION(base, mappedBytes);
    const auto* last = static_cast<const char*>(base) + mappedBytes;
    ASAN_POISON_MEMORY_REGION(end, size_t(last - reinterpret_cast<const char*>(end)));
#else
    (void)base, (void)mappedBytes, (void)end;
#endif
}

void UnmarkEnd(void* base, size_t mappedBytes) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(base, mappedBytes);
#else
    (void)base, (void)mappedBytes;
#endif
}

// The largest page a file mapping is made of where the system maps files in huge pages.
constexpr size_t kLargestFilePage = size_t(2) << 20;

size_t PageSize() {
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// At least one page, so that an empty sound still has an address of its own.
size_t PagesFor(size_t samples) {
    // With 4096-byte pages, 2049 samples need 4098 bytes and so take two pages, 8192 bytes.
    const size_t bytes = samples * sizeof(int16_t);
    const size_t page = PageSize();
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

} // namespace

std::unique_ptr<SampleStorage> SampleStorage::Allocate(size_t samples) {
    // The bound keeps both the doubling to bytes and the rounding up to a page from wrapping
    // round.
    if (samples > SIZE_MAX / 4)
        return nullptr;
    const size_t bytes = PagesFor(samples);
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    std::unique_ptr<SampleStorage> storage(new SampleStorage);
    storage->base_ = base;
    storage->mappedBytes_ = bytes;
    storage->data_ = static_cast<int16_t*>(base);
    storage->count_ = samples;
    MarkEnd(base, bytes, storage->data_ + samples);
    CountStorage(+1, int64_t(samples));
    return storage;
}

std::unique_ptr<SampleStorage> SampleStorage::MapFile(int fd, uint64_t offset, size_t samples) {
    if (samples == 0 || offset % sizeof(int16_t) != 0 || samples > SIZE_MAX / 4)
        return nullptr;
    // A file can only be mapped from a page boundary, so the mapping starts at or before the
    // samples: with 4096-byte pages, offset 5000 maps from 4096 and the data begins 904 bytes in.
    const uint64_t start = offset / PageSize() * PageSize();
    const size_t bytes = size_t(offset - start) + samples * sizeof(int16_t);
    void* base = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, off_t(start));
    if (base == MAP_FAILED)
        return nullptr;
    if (!GuardMapping(base, bytes)) {
        munmap(base, bytes);
        return nullptr;
    }
    // Read ahead of the mixer, so that playing rarely waits for the disk.
    madvise(base, bytes, MADV_WILLNEED);
    std::unique_ptr<SampleStorage> storage(new SampleStorage);
    storage->base_ = base;
    storage->mappedBytes_ = bytes;
    storage->data_ = reinterpret_cast<int16_t*>(static_cast<char*>(base) + (offset - start));
    storage->count_ = samples;
    storage->mapped_ = true;
    MarkEnd(base, bytes, storage->data_ + samples);
    CountStorage(+1, int64_t(samples));
    return storage;
}

SampleStorage::~SampleStorage() {
    CountStorage(-1, -int64_t(count_));
    if (mapped_)
        UnguardMapping(base_);
    // Unmarked before unmapping, or a later mapping at the same addresses would inherit the marks.
    UnmarkEnd(base_, mappedBytes_);
    munmap(base_, mappedBytes_);
}

void SampleStorage::ReleasePages(size_t from, size_t to) const {
    to = std::min(to, count_);
    if (!mapped_ || from >= to)
        return;
    // A file's pages may be mapped a huge page at a time, and letting go of part of one lets go
    // of all of it, the samples that were to stay too: only whole ones go.
    const size_t page = std::max(PageSize(), kLargestFilePage);
    const auto begin = reinterpret_cast<uintptr_t>(data_ + from);
    const auto end = reinterpret_cast<uintptr_t>(data_ + to);
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = end / page * page;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void SampleStorage::BringIn(size_t from, size_t to) const {
    to = std::min(to, count_);
    if (!mapped_ || from >= to)
        return;
    const size_t page = PageSize();
    const auto first = reinterpret_cast<uintptr_t>(data_ + from) / page * page;
    const auto last = reinterpret_cast<uintptr_t>(data_ + to);
    void* const start = reinterpret_cast<void*>(first);
#ifdef MADV_POPULATE_READ
    // A part the file has lost fails here with an error, never a fault.
    if (madvise(start, last - first, MADV_POPULATE_READ) == 0)
        return;
#endif
    madvise(start, last - first, MADV_WILLNEED);
}

// Faults the pages in ahead of the writes. The result is ignored because a page not populated here
// is still faulted in by its first write.
void SampleStorage::PrepareToWrite(size_t from, size_t to) const {
    to = std::min(to, count_);
    if (mapped_ || from >= to)
        return;
    const size_t page = PageSize();
    const auto first = reinterpret_cast<uintptr_t>(data_ + from) / page * page;
    const auto last = reinterpret_cast<uintptr_t>(data_ + to);
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

bool SampleStorage::Resize(size_t samples) {
    if (mapped_ || samples > SIZE_MAX / 4)
        return false;
    const size_t bytes = PagesFor(samples);
    if (bytes != mappedBytes_) {
        UnmarkEnd(base_, mappedBytes_);
        // The mapping may move, so pointers taken from the storage before a resize must not be
        // used after it.
        void* moved = mremap(base_, mappedBytes_, bytes, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            return false;
        base_ = moved;
        mappedBytes_ = bytes;
        data_ = static_cast<int16_t*>(moved);
    }
    if (samples > count_)
        CountGrowth();
    CountStorage(0, int64_t(samples) - int64_t(count_));
    count_ = samples;
    MarkEnd(base_, mappedBytes_, data_ + count_);
    return true;
}

} // namespace audio::detail
