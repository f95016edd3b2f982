/*
 * Writes 16-bit frames to a WAV file through libsndfile, with one mutex over the handle so that a
 * close cannot fall in the middle of a write.
 */
#include "platform/audio/CaptureFile.h"

#include "platform/audio/SndfileDescriptor.h"
#include "platform/audio/SndfileLibrary.h"

#include "platform/shell/RegularFile.h"

#include <sndfile.h>

namespace audio::detail {

CaptureFile::~CaptureFile() {
    Close();
}

bool CaptureFile::Open(const std::string& path, uint32_t rate) {
    std::lock_guard<std::mutex> guard(mutex_);
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    shell::FileDescriptor fd = shell::CreateRegularFile(path);
    if (!fd.IsOpen())
        return false;
    file_ = OpenSndfileOnDuplicate(fd.Get(), SFM_WRITE, &info);
    return file_ != nullptr;
}

void CaptureFile::Write(const int16_t* frames, size_t count) {
    std::lock_guard<std::mutex> guard(mutex_);
    // After Close or a failed Open the frames are dropped. The count is in stereo frames, so 480
    // means 960 samples.
    if (file_ != nullptr)
        Sndfile().writefShort(file_, frames, sf_count_t(count));
}

void CaptureFile::Close() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (file_ != nullptr)
        Sndfile().close(file_);
    // Makes a second Close, such as the destructor's after an explicit one, do nothing.
    file_ = nullptr;
}

} // namespace audio::detail
