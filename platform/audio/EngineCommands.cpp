// The real-time mixer's side of the host calls: the host posts what it asks of a channel the
// mixer owns, and reads back what the mixer published; the mixer applies the commands before
// each block and publishes after it. The host may wait for the mixer; the mixer never waits.
#include "platform/audio/Engine.h"

#include <algorithm>
#include <thread>

namespace audio::detail {
namespace {

// How long a host call waits for a mixer that has stopped asking for blocks.
constexpr auto kStalledDevice = std::chrono::seconds(1);
constexpr auto kPoll = std::chrono::microseconds(200);

} // namespace

uint64_t Engine::Post(EngineCommand command) {
    if (deviceAsleep_.load(std::memory_order_relaxed))
        WakeDevice();
    command.seq = ++posted_;
    // A host this far ahead of the mixer waits for it.
    while (!commands_.Push(command))
        std::this_thread::sleep_for(kPoll);
    // A device that could not be opened again: no mixer will come for it.
    if (deviceAsleep_.load(std::memory_order_relaxed))
        ApplyWhileAsleep();
    return command.seq;
}

void Engine::ApplyWhileAsleep() {
    std::lock_guard<std::mutex> asleep(deviceMutex_);
    if (!deviceAsleep_.load())
        return;
    ApplyCommands();
    size_t kept = 0;
    for (Channel* c : retiring_)
        if (!retired_.Push(c))
            retiring_[kept++] = c;
    retiring_.resize(kept);
    TakeRetired();
}

void Engine::WaitForBlockEnd() const {
    const uint64_t block = blockSeq_.load(std::memory_order_seq_cst);
    if (block % 2 == 0)
        return;
    while (blockSeq_.load(std::memory_order_acquire) == block)
        std::this_thread::yield();
}

void Engine::WaitApplied(const Channel& c, uint64_t seq) const {
    const auto until = std::chrono::steady_clock::now() + kStalledDevice;
    while (c.applied.load(std::memory_order_acquire) < seq &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPoll);
}

void Engine::ReadHostView(const Channel& c, ChannelSnapshot& snapshot, bool& moved, bool& jumped,
                          bool& playingSet) const {
    // What is published is at least as new as the last command seen applied.
    const uint64_t applied = c.applied.load(std::memory_order_acquire);
    c.ReadPublished(snapshot);
    moved = c.host.moveSeq > applied;
    jumped = c.host.jumpSeq > applied;
    playingSet = c.host.playSeq > applied;
    // The playing state set stays beside the published one: the marks go with the latter.
    if (moved)
        snapshot.frame = c.host.frame;
}

bool Engine::HostHasSync(Channel& c, HSYNC sync, size_t& syncs) const {
    // What is published is at least as new as the last command seen applied.
    const uint64_t applied = c.applied.load(std::memory_order_acquire);
    ChannelSnapshot published;
    c.ReadPublished(published);
    Channel::HostView& host = c.host;
    // What the mixer has applied is in `published`; only what it has not counts here.
    auto prune = [applied](std::array<Channel::PendingSync, kMaxSyncsPerChannel>& list,
                           size_t& count) {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
            if (list[i].seq > applied)
                list[kept++] = list[i];
        count = kept;
    };
    prune(host.added, host.addedCount);
    prune(host.removed, host.removedCount);
    auto in = [sync](const auto& list, size_t count) {
        return std::any_of(list.begin(), list.begin() + long(count),
                           [sync](const auto& s) { return s.handle == sync; });
    };
    syncs = published.syncCount + host.addedCount;
    if (in(host.removed, host.removedCount))
        return false;
    if (in(host.added, host.addedCount))
        return true;
    return std::find(published.syncs.begin(), published.syncs.begin() + long(published.syncCount),
                     sync) != published.syncs.begin() + long(published.syncCount);
}

// Mixing thread: no allocation, no I/O, no waiting.
bool Engine::ApplyCommands() {
    EngineCommand command;
    uint64_t taken = 0;
    while (commands_.Pop(command)) {
        taken = command.seq;
        Channel* c = command.channel;
        switch (command.op) {
        case EngineCommand::Op::Add:
            live_.push_back(c); // posted in handle order
            break;
        case EngineCommand::Op::Free:
            // The host freed it and erased it from its table; it is the host's again to delete
            // once handed back, and nothing here touches it after.
            std::erase(live_, c);
            retiring_.push_back(c);
            break;
        default:
            if (!c->IsFreed())
                Apply(command);
            // Published before it counts as applied, so that the host reads back its effect.
            c->Touch();
            c->Publish();
            c->applied.store(command.seq, std::memory_order_release);
            break;
        }
    }
    if (taken != 0)
        takenThrough_.store(taken, std::memory_order_release);
    return taken != 0;
}

// Mixing thread: no allocation, no I/O, no waiting.
void Engine::Apply(const EngineCommand& command) {
    Channel& c = *command.channel;
    switch (command.op) {
    case EngineCommand::Op::Play:
        c.Play(command.flag);
        break;
    case EngineCommand::Op::Pause:
        c.Pause();
        break;
    case EngineCommand::Op::SetPosition:
        c.SetReaderFrame(command.frame);
        break;
    case EngineCommand::Op::Jump:
        c.Jump(command.frame, command.join);
        break;
    case EngineCommand::Op::SetRate:
        c.SetRate(command.value);
        break;
    case EngineCommand::Op::SetVolume:
        c.SetVolume(command.value);
        break;
    case EngineCommand::Op::SetPan:
        c.SetPan(command.value);
        break;
    case EngineCommand::Op::SlideVolume:
        c.SlideVolume(command.value, command.frame, command.flag);
        break;
    case EngineCommand::Op::AddSync:
        // The host counted the room for it; a callback may have taken that room since.
        c.AddSync(command.sync, command.frame, command.proc, command.user);
        break;
    case EngineCommand::Op::RemoveSync:
        c.RemoveSync(command.sync);
        break;
    case EngineCommand::Op::Add:
    case EngineCommand::Op::Free:
        break;
    }
}

// Mixing thread: no allocation, no I/O, no waiting.
void Engine::PublishBlock(uint64_t blockStart, int64_t blockTime) {
    std::vector<Channel*>& channels = realtime_ ? live_ : channels_;
    for (Channel* c : channels)
        c->Publish();
    // What it freed goes back to the host, as much as the way back holds; the rest next block.
    size_t kept = 0;
    for (Channel* c : retiring_)
        if (!retired_.Push(c))
            retiring_[kept++] = c;
    retiring_.resize(kept);
    const uint64_t seq = clockSeq_.load(std::memory_order_relaxed);
    clockSeq_.store(seq + 1, std::memory_order_relaxed);
    // Released one by one, acquired one by one by the reader, as the channels' copies are.
    clockBlockStart_.store(blockStart, std::memory_order_release);
    clockBlockTime_.store(blockTime, std::memory_order_release);
    clockMixed_.store(mixedFrames_.load(std::memory_order_relaxed), std::memory_order_release);
    clockSeq_.store(seq + 2, std::memory_order_release);
}

void Engine::TakeRetired() {
    Channel* c = nullptr;
    while (retired_.Pop(c)) {
        std::erase(channels_, c); // one a callback freed is still in the table
        returned_.push_back({c, posted_});
    }
    const uint64_t taken = takenThrough_.load(std::memory_order_acquire);
    std::erase_if(returned_, [&](const Returned& r) {
        if (r.lastPosted > taken)
            return false;
        freed_.push_back(r.channel);
        return true;
    });
}

void Engine::DropCommands() {
    EngineCommand command;
    while (commands_.Pop(command))
        if (command.op == EngineCommand::Op::Free)
            freed_.push_back(command.channel);
    for (Channel* c : retiring_)
        freed_.push_back(c);
    retiring_.clear();
    TakeRetired();
    // No mixer takes anything any more: every command is gone.
    for (const Returned& r : returned_)
        freed_.push_back(r.channel);
    returned_.clear();
    live_.clear();
}

} // namespace audio::detail
