#pragma once

// A tanpura drone made from nothing but arithmetic: four strings plucked in the usual rhythm,
// the first on Pa, Ma or Ni below Sa, two on Sa, the last on the low Sa an octave below; each
// through a buzzing bridge whose bright overtones rise one after another as the string rings.
// A few seconds long and looped without a seam: what rings past the end rings on into the start.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace demolibrary {

enum class FirstString { Pa, Ma, Ni };

// "pa", "ma", "ni"; empty for anything else.
std::optional<FirstString> FirstStringNamed(std::string_view name);
std::string_view NameOf(FirstString string);

// The first string's pitch as a ratio to the low Sa: Pa a fifth above it, Ma a fourth, Ni a
// major seventh.
double FirstStringRatio(FirstString string);

struct TanpuraTuning {
    double sa = 277.18; // the middle Sa, Hz: the two Sa strings; the low Sa is an octave below
    FirstString first = FirstString::Pa;
    double rate = 44100.0;
};

// Interleaved stereo 16-bit samples of one loop.
std::vector<int16_t> RecordTanpura(const TanpuraTuning& tuning);

// Seconds of one loop: four plucks and the breath before the next round.
constexpr double kTanpuraLoopSeconds = 4.0;

} // namespace demolibrary
