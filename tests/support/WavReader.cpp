/*
 * Decodes a whole sound file through libsndfile and closes the handle before judging the result.
 */
#include "tests/support/WavReader.h"

#include <sndfile.h>

namespace testsupport {

std::optional<WavData> ReadWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return std::nullopt;
    WavData data;
    data.rate = info.samplerate;
    data.channels = info.channels;
    data.samples.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_short(file, data.samples.data(), info.frames);
    sf_close(file);
    // A short read is a failure too; otherwise the zeros from resize would pass for sound.
    if (got != info.frames)
        return std::nullopt;
    return data;
}

} // namespace testsupport
