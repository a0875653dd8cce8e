// The channel delta code of version 2 pt1 images (ReadPt1Delta): each code
// as its bits in reading order, and the delta it stands for (-13 to +12).
#pragma once

namespace korva {

struct Pt1DeltaCode {
    const char* bits;
    int delta;
};

inline constexpr Pt1DeltaCode kPt1DeltaCodes[] = {
    {"1", 0},
    {"001", -1},
    {"010", 1},
    {"0111", -2},
    {"0110", 2},
    {"0001", -3},
    {"0000111", 3},
    {"0000110", -4},
    {"0000101", 4},
    {"0000100", -5},
    {"0000011", 5},
    {"0000010", -6},
    {"0000001", 6},
    {"000000011", -7},
    {"000000010", 7},
    {"000000001", -8},
    {"00000000011", 8},
    {"00000000010", -9},
    {"00000000001", 9},
    {"0000000000011", -10},
    {"0000000000010", 10},
    {"0000000000001", -11},
    {"000000000000011", 11},
    {"000000000000010", -12},
    {"000000000000001", 12},
    {"000000000000000", -13},
};

} // namespace korva
