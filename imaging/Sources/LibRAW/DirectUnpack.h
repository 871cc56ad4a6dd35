// LibRaw's unpack of the one layout that needs no decoding, done here on
// every core: a DNG of one 16-bit sample per photosite, uncompressed, its
// rows one after another (the project's own DNGs, and converters' output).
// LibRaw reads such a file row by row on one thread into a plane it maps
// afresh; here the rows are read straight into a plane of the pixel memory
// in parallel bands, and the handle is left exactly as LibRaw's own unpack
// leaves it (masked-area black levels, the black level carried into
// `black`, the copies of the colour and size records, the progress flag),
// so LibRaw's processing and colour data work on it unchanged. Include only
// from the module's sources.
#pragma once

#include <libraw/libraw.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelora {

// Whether LibRaw, asked to unpack `data` now, would run its uncompressed-DNG
// decoder on a file holding every row: identified and not yet unpacked, a
// DNG with a colour filter pattern, one 16-bit sample per photosite, no
// Super CCD layout, no side data, sizes LibRaw accepts. Everything else is
// left to LibRaw.
bool canUnpackDirectly(libraw_data_t* data, std::uint64_t fileSize);

// Reads the rows from `fd` and finishes the handle as LibRaw's unpack does.
// The returned plane holds the raw image (`rawdata.raw_image` points into
// it, `rawdata.raw_alloc` stays null, so LibRaw never frees it): keep it
// while the handle lives and call `releaseDirectUnpack` before closing the
// handle. Throws std::bad_alloc, or std::system_error when a read fails.
std::shared_ptr<std::byte[]> unpackDirectly(libraw_data_t* data, int fd);

// Detaches the plane from the handle before LibRaw closes it.
void releaseDirectUnpack(libraw_data_t* data);

}  // namespace pelora
