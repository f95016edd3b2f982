#include "expand/StreamedExpansion.h"

#include "expand/WavOutput.h"
#include "platform/audio/DecodingInParts.h"

namespace expand {

namespace {

// Writes the parts as they come. The destination is looked at only once the first part is
// there, that is once the source is known to decode: the order in which ExpandSound finds a
// source that does not open, then a destination that exists.
class WavReceiver : public audio::SampleReceiver {
public:
    explicit WavReceiver(const std::string& destination) : destination_(destination) {}

    void Start(const BASS_CHANNELINFO& info) override {
        info_ = info;
        if (opened_)
            wav_.Restart();
    }
    bool Take(const void* data, size_t bytes) override {
        if (!opened_) {
            switch (Probe(destination_)) {
            case Destination::Readable:
                outcome_ = Outcome::DestinationExists;
                return false;
            case Destination::Unreadable:
                outcome_ = Outcome::CannotSave;
                return false;
            case Destination::Absent:
                break;
            }
            opened_ = true;
            if (!wav_.Open(destination_, info_)) {
                outcome_ = Outcome::CannotSave;
                return false;
            }
        }
        if (!wav_.Append(static_cast<const uint8_t*>(data), bytes)) {
            outcome_ = Outcome::CannotSave;
            return false;
        }
        return true;
    }

    Outcome Refused() const { return outcome_; }
    Outcome Finish() { return wav_.Finish(); }

private:
    const std::string& destination_;
    BASS_CHANNELINFO info_{};
    WavOutput wav_;
    bool opened_ = false;
    Outcome outcome_ = Outcome::CannotSave;
};

} // namespace

Outcome ExpandSoundInParts(const std::string& source, const std::string& destination,
                           const ExpansionStyle& style) {
    WavReceiver receiver(destination);
    switch (audio::DecodeFileInParts(source.c_str(), receiver)) {
    case BASS_OK:
        return Reported(style, receiver.Finish());
    case audio::kDecodeStopped:
        return Reported(style, receiver.Refused());
    case BASS_ERROR_NOTAVAIL:
        return ExpandSound(source, destination, style);
    default:
        // What was written, if anything, goes with the receiver's unnamed file.
        return Reported(style, Outcome::SourceFailed);
    }
}

} // namespace expand
