#include "hosts/orvex-host/TalaAccents.h"

#include <string_view>

namespace host {

namespace {

constexpr float kBass = 1.0f;
constexpr float kLight = 0.5f;

// The bayan's open stroke sounds in dha, dhin, dhi, dhage and ge, ga, ghe: the bols that begin
// with its "dh" or "g".
bool HasBass(std::string_view bol) {
    return bol.starts_with("dh") || bol.starts_with("g");
}

} // namespace

std::vector<float> TalaAccents(const Tala& tala) {
    std::vector<float> accents;
    for (std::string_view bol : tala.bols)
        accents.push_back(HasBass(bol) ? kBass : kLight);
    accents.resize(size_t(tala.beats), kLight);
    return accents;
}

} // namespace host
