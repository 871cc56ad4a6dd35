// x265 fills its tables of routines (one set per bit depth) the first time
// an encoder of that depth opens, and tells "filled" by the first entry: a
// second encoder opening meanwhile takes the half-filled tables and calls a
// routine that is not there yet (a crash in its first picture). The first
// encoder of each depth is therefore opened alone, before any other may.
#pragma once

namespace pelora {

// Returns once x265's routines for `bitDepth` (8, 10 or 12) are in place:
// the first call per depth encodes a tiny picture while the others wait;
// later calls return at once. Throws `SystemRefusalError` when the system
// refuses the encoder's thread for now (a later call tries again), or
// `std::runtime_error` when libheif has no HEVC encoder.
void startHEVCEncoder(int bitDepth);

}  // namespace pelora
