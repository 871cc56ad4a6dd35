// Whether a file that a decoder read while it may still have been written
// holds all of its image.
#pragma once

#include <string>

namespace pelora {

// Whether the regular file at `path` ends as a whole image file of its kind
// ends: a JPEG (an MPO too) with its end-of-image marker as its last two
// bytes, a PNG with its IEND chunk as its last twelve. A file cut anywhere
// before its end (at a restart marker, after a progressive JPEG's first
// scans, at a row of a PNG's data) does not, nor does one whose last bytes
// are not written yet (a copy that set the file's size first, zeros to its
// end). False for every other kind, whose end nothing marks (the strips of a
// TIFF or a RAW file, the boxes of a HEIF may end anywhere), for a JPEG with
// data after its end (a phone's trailer), and when the file cannot be read:
// a decoder that reads such a file may have read only part of its data.
bool endsAsAWholeImage(const std::string& path);

}  // namespace pelora
