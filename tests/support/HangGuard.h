#pragma once

#include <filesystem>
#include <functional>

namespace testsupport {

// Runs `operation`, which must not block on any FIFO under `folder`. Should it not have
// returned after a few seconds, each such FIFO is opened from its other side (and drained)
// until it returns, so that a test of a hang fails instead of hanging. Returns false when that
// help was needed.
bool FinishesUnaided(const std::filesystem::path& folder, const std::function<void()>& operation);

// Makes a FIFO at `path`; throws where it cannot.
void MakeFifo(const std::filesystem::path& path);

} // namespace testsupport
