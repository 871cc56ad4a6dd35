// Internal to the engine: converting rows between pixel formats and the
// premultiplied float RGBA of tiles.
#pragma once

#include <cstddef>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Kernel.h"

namespace pelora::engine {

// Reads `count` pixels of a source row into premultiplied float RGBA.
void readSourceRow(PixelFormat format, AlphaMode alpha, const std::byte* source, float* rgba, std::size_t count);

// Reads `row.count` pixels of a source row straight into unpremultiplied
// planes, the same bits as readSourceRow followed by unpremultiplying into
// planes. Returns false, having written nothing, for the formats and alpha
// modes it does not read this way (callers take the two-pass path).
bool readSourceRowToPlanar(PixelFormat format, AlphaMode alpha, const std::byte* source, const PlanarRow& row);

// Whether every pixel of a source row of `count` 8- or 16-bit integer or
// half pixels has the format's opaque alpha code (true for formats without
// alpha, false for the others).
bool rowIsOpaque(PixelFormat format, const std::byte* source, std::size_t count);

// Reads `row.count` pixels of an opaque source row of codes (8- or 16-bit
// integers or halves, with or without alpha) into unpremultiplied planes,
// each colour code looked up in its channel's table (`tables[c][code]`,
// 256 or 65536 floats) and alpha 1. Returns false, having written nothing,
// when an alpha code is not the format's opaque one, or for other formats.
bool lookUpCodesToPlanar(PixelFormat format, const float* const tables[3], const std::byte* source,
                         const PlanarRow& row);

// Writes `count` premultiplied float RGBA pixels in a render format: integer
// formats are clamped to 0…1 (NaN to 0) and rounded to nearest even.
void writeOutputRow(PixelFormat format, const float* rgba, std::byte* destination, std::size_t count);

// Writes `row.count` unpremultiplied planar pixels (a colour run's finished
// row) in a render format in one pass: premultiplied, clamped (NaN to 0),
// converted and packed, the same bits as premultiplying into floats and
// writeOutputRow. `stream` asks for non-temporal stores where the
// destination is aligned, for outputs too large to stay in the cache.
void writePlanarRow(PixelFormat format, const PlanarRow& row, std::byte* destination, bool stream);

// Matches the colours of a padded planar row (unpremultiplied, working
// space) into sRGB in place, for writing into 8- or 16-bit codes: the
// operations of the engine's matching into sRGB, or, where the processor has
// wide vectors, a cheaper curve whose codes are those of the matching or one
// next to them.
void encodeSRGBForCodes(const PlanarRow& row);

// `count` floats to and from halves (intermediates in a half working format).
void floatsToHalves(const float* source, std::uint16_t* destination, std::size_t count);
void halvesToFloats(const std::uint16_t* source, float* destination, std::size_t count);

}  // namespace pelora::engine
