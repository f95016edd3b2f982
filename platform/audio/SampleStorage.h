#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio::detail {

// Where a sound's samples live: pages mapped for them alone (a decoded sound: sized once, grown
// and trimmed in place, so no sample is ever copied), or a read-only mapping of the data of a
// WAV file that is already in the engine's layout (the page cache is the memory, shared with
// every other reader of the file). Immutable once shared; freed with the last sound holding it.
class SampleStorage {
public:
    ~SampleStorage();
    SampleStorage(const SampleStorage&) = delete;
    SampleStorage& operator=(const SampleStorage&) = delete;

    // Pages for `samples` samples, zero until written; null when memory is short.
    static std::unique_ptr<SampleStorage> Allocate(size_t samples);
    // Maps `samples` 16-bit samples at byte `offset` (even) of the open file `fd`, read-only.
    // Reads of a part that the file loses later read as zeros rather than faulting. Null when
    // the file cannot be mapped.
    static std::unique_ptr<SampleStorage> MapFile(int fd, uint64_t offset, size_t samples);

    // Allocated storage only: grows or trims to `samples` without copying what is kept (the
    // pages move, not their contents). False, and nothing changes, when memory is short.
    bool Resize(size_t samples);
    // Allocated storage only: maps in the pages of samples [from, to) in one go, ahead of
    // writing them, instead of one fault a page as they are written. Where the system cannot,
    // they come one by one as before.
    void PrepareToWrite(size_t from, size_t to) const;
    // Allocated storage only, while the sound is not shared.
    int16_t* Data() { return data_; }
    const int16_t* Data() const { return data_; }
    size_t Count() const { return count_; }
    bool IsMapped() const { return mapped_; }
    // Mapped storage only: this process lets go of the whole pages within samples [from, to),
    // which stay in the page cache; a later read maps them again. The pages are as large as
    // the system may map a file with (2 MB), so that nothing outside the range goes with them.
    // Not on the mixing thread.
    void ReleasePages(size_t from, size_t to) const;
    // Mapped storage only: brings the pages of samples [from, to) in from the file now, so that
    // reading them later does not wait for the disk. Where the system cannot, it only asks for
    // them to be read ahead. Not on the mixing thread.
    void BringIn(size_t from, size_t to) const;

private:
    SampleStorage() = default;

    void* base_ = nullptr;
    size_t mappedBytes_ = 0;
    int16_t* data_ = nullptr;
    size_t count_ = 0;
    bool mapped_ = false;
};

} // namespace audio::detail
