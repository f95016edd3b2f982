#pragma once

namespace audio::detail {

// How a file starts: MPEG frames (a frame sync word, at once or behind an ID3v2 tag), an ID3v2
// tag before something else or too short to tell, or anything else. It decides which decoder
// a file goes to first, and whether it is decoded in parts.
enum class FileStart { MpegFrames, Id3Tag, Other };

// Reads the first bytes of an open file (and those after an ID3v2 tag), without moving it.
FileStart ReadFileStart(int fd);

} // namespace audio::detail
