#include "hosts/orvex-host/DecodingAhead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace host {

namespace {

// Enough to keep the decoder busy while a part is worked on, and half a megabyte at most.
constexpr size_t kPartsAhead = 8;

struct Part {
    std::optional<BASS_CHANNELINFO> start; // the samples start (again) in this format
    std::vector<unsigned char> bytes;      // else these samples
};

// The parts between the decoding thread (Start, Take, Finish) and the taking one (Next,
// Refuse, Result).
class PartQueue : public audio::SampleReceiver {
public:
    void Start(const BASS_CHANNELINFO& info) override { Push(Part{info, {}}); }
    bool Take(const void* data, size_t bytes) override {
        Part part;
        {
            const std::lock_guard<std::mutex> held(lock_);
            if (!spare_.empty()) {
                part.bytes = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        try {
            const auto* from = static_cast<const unsigned char*>(data);
            part.bytes.assign(from, from + bytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return Push(std::move(part));
    }
    // A part's bytes, worked on, for the decoding to fill again: the parts in flight are the
    // only buffers, however long the sound.
    void Recycle(std::vector<unsigned char>&& bytes) {
        const std::lock_guard<std::mutex> held(lock_);
        if (spare_.size() < kPartsAhead)
            spare_.push_back(std::move(bytes));
    }
    void Finish(int result) {
        const std::lock_guard<std::mutex> held(lock_);
        result_ = result;
        ended_ = true;
        ready_.notify_one();
    }

    // The next part; nothing once the decoding has ended and every part was taken.
    std::optional<Part> Next() {
        std::unique_lock<std::mutex> held(lock_);
        ready_.wait(held, [&] { return !parts_.empty() || ended_; });
        if (parts_.empty())
            return std::nullopt;
        Part part = std::move(parts_.front());
        parts_.pop_front();
        room_.notify_one();
        return part;
    }
    // No more parts are wanted: the decoding stops at its next.
    void Refuse() {
        const std::lock_guard<std::mutex> held(lock_);
        refused_ = true;
        room_.notify_one();
    }
    int Result() {
        const std::lock_guard<std::mutex> held(lock_);
        return result_;
    }

private:
    bool Push(Part part) {
        std::unique_lock<std::mutex> held(lock_);
        room_.wait(held, [&] { return parts_.size() < kPartsAhead || refused_; });
        if (refused_)
            return false;
        parts_.push_back(std::move(part));
        ready_.notify_one();
        return true;
    }

    std::mutex lock_;
    std::condition_variable ready_; // a part is there, or the decoding has ended
    std::condition_variable room_;  // a part was taken, or none is wanted
    std::deque<Part> parts_;
    std::vector<std::vector<unsigned char>> spare_;
    bool ended_ = false;
    bool refused_ = false;
    int result_ = BASS_OK;
};

} // namespace

int DecodeFileAhead(const std::string& path, audio::SampleReceiver& to) {
    PartQueue queue;
    std::thread decoding;
    try {
        decoding = std::thread([&] {
            int result = BASS_ERROR_MEM;
            try {
                result = audio::DecodeFileInParts(path.c_str(), queue);
            } catch (const std::bad_alloc&) {
                // Said as the caller's own decoding would say it.
            }
            queue.Finish(result);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the same parts, one after the other.
        return audio::DecodeFileInParts(path.c_str(), to);
    }
    bool refused = false;
    try {
        while (auto part = queue.Next()) {
            if (part->start) {
                to.Start(*part->start);
            } else if (!to.Take(part->bytes.data(), part->bytes.size())) {
                queue.Refuse();
                refused = true;
                break;
            } else {
                queue.Recycle(std::move(part->bytes));
            }
        }
    } catch (...) {
        // The taker's failure (out of memory) goes on to the caller once the decoding stopped.
        queue.Refuse();
        decoding.join();
        throw;
    }
    decoding.join();
    return refused ? audio::kDecodeStopped : queue.Result();
}

} // namespace host
