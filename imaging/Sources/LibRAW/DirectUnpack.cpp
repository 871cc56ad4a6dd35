#include "LibRAW/DirectUnpack.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "ImageEngine/PixelMemory.h"
#include "ParallelLoops/ParallelLoops.h"

namespace pelora {

// What follows mirrors LibRaw 0.20's unpack with its uncompressed-DNG
// decoder step by step; other releases unpack differently and keep
// LibRaw's own path.
#if LIBRAW_MAJOR_VERSION == 0 && LIBRAW_MINOR_VERSION == 20

namespace {

LibRaw& processor(libraw_data_t* data) { return *static_cast<LibRaw*>(data->parent_class); }

// LibRaw's allocation: the larger of the raw and the visible extents, and
// eight rows more, which some of its decoders write past the last row.
void rawExtent(const libraw_data_t& d, int& width, int& height) {
  width = std::max<int>(d.sizes.raw_width, d.sizes.width + d.sizes.left_margin);
  height = std::max<int>(d.sizes.raw_height, d.sizes.height + d.sizes.top_margin);
}

// LibRaw's colour at a photosite of a 2×2 filter pattern (its FC).
unsigned filterColor(unsigned filters, int row, int col) {
  return filters >> ((((row << 1) & 14) | (col & 1)) << 1) & 3;
}

// LibRaw's black levels from masked areas (crop_masked_pixels), for its
// uncompressed-DNG decoder: only the file's own masked areas count.
void blackFromMaskedAreas(libraw_data_t& d) {
  auto& sizes = d.sizes;
  unsigned* mblack = d.color.black_stat;
  std::memset(d.color.black_stat, 0, sizeof d.color.black_stat);
  const unsigned pitch = sizes.raw_pitch / 2;
  unsigned zero = 0;
  for (int m = 0; m < 8; ++m)
    for (int row = std::max(sizes.mask[m][0], 0); row < std::min<int>(sizes.mask[m][2], sizes.raw_height); ++row)
      for (int col = std::max(sizes.mask[m][1], 0); col < std::min<int>(sizes.mask[m][3], sizes.raw_width); ++col) {
        const unsigned c = filterColor(d.idata.filters, row, col);
        const unsigned value = d.rawdata.raw_image[static_cast<std::size_t>(row) * pitch + static_cast<std::size_t>(col)];
        mblack[c] += value;
        mblack[4 + c]++;
        zero += !value;
      }
  if (zero < mblack[4] && mblack[5] && mblack[6] && mblack[7]) {
    for (unsigned c = 0; c < 4; ++c) d.color.cblack[c] = mblack[c] / std::max(1u, mblack[4 + c]);
    d.color.black = d.color.cblack[4] = d.color.cblack[5] = d.color.cblack[6] = 0;
  }
}

}  // namespace

bool canUnpackDirectly(libraw_data_t* data, std::uint64_t fileSize) {
  if (!data || !data->parent_class) return false;
  const libraw_data_t& d = *data;
  LibRaw& raw = processor(data);
  const libraw_internal_data_t& internal = *raw.get_internal_data_pointer();
  const auto& unpacker = internal.unpacker_data;
  const unsigned progress = d.progress_flags & LIBRAW_PROGRESS_THUMB_MASK;
  if (progress < LIBRAW_PROGRESS_IDENTIFY || progress >= LIBRAW_PROGRESS_LOAD_RAW) return false;
  if (!internal.internal_data.input || d.params.shot_select != 0 || d.idata.raw_count < 1) return false;
  // Builds with the DNG SDK or RawSpeed may hand the file to those.
  if (LibRaw::capabilities() & (LIBRAW_CAPS_RAWSPEED | LIBRAW_CAPS_DNGSDK)) return false;
  const char* decoder = raw.unpack_function_name();
  if (!decoder || std::strcmp(decoder, "packed_dng_load_raw()") != 0) return false;
  if (d.idata.dng_version == 0 || d.idata.filters == 0) return false;
  if (unpacker.tiff_bps != 16 || unpacker.tiff_samples != 1 || unpacker.meta_length != 0) return false;
  if (internal.internal_output_params.fuji_width != 0) return false;
  if (d.rawdata.raw_alloc || d.image) return false;
  int width = 0, height = 0;
  rawExtent(d, width, height);
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height + 8) * 2;
  if (bytes > std::uint64_t(d.params.max_raw_memory_mb) * 1024 * 1024) return false;
  if (d.sizes.raw_pitch != 0 && d.sizes.raw_pitch != unsigned(d.sizes.raw_width) * 2) return false;
  const std::uint64_t rowBytes = std::uint64_t(d.sizes.raw_width) * 2;
  return unpacker.data_offset >= 0 &&
         fileSize >= std::uint64_t(unpacker.data_offset) + rowBytes * std::uint64_t(d.sizes.raw_height);
}

std::shared_ptr<std::byte[]> unpackDirectly(libraw_data_t* data, int fd) {
  libraw_data_t& d = *data;
  LibRaw& raw = processor(data);
  libraw_internal_data_t& internal = *raw.get_internal_data_pointer();
  int width = 0, height = 0;
  rawExtent(d, width, height);
  const std::size_t bytes = std::size_t(width) * std::size_t(height + 8) * 2;
  // Every row the decoder writes is read below; LibRaw's own unpack leaves
  // the slack past them unwritten too.
  std::shared_ptr<std::byte[]> plane = PixelMemory::allocate(bytes, false);
  auto* image = reinterpret_cast<std::uint16_t*>(plane.get());
  if (d.sizes.raw_pitch == 0) d.sizes.raw_pitch = d.sizes.raw_width * 2;

  // The decoder: each row's samples in file order, byte-swapped when the
  // file's order is not the machine's, through the linearisation curve.
  const std::size_t rowSamples = d.sizes.raw_width;
  const off_t offset = static_cast<off_t>(internal.unpacker_data.data_offset);
  const bool swap = (internal.unpacker_data.order == 0x4949) == (ntohs(0x1234) == 0x1234);
  bool identityCurve = true;
  for (std::size_t i = 0; i < 0x10000 && identityCurve; ++i) identityCurve = d.color.curve[i] == i;
  const std::uint16_t* curve = d.color.curve;
  std::error_code failure;
  std::mutex failureLock;
  constexpr int kBandRows = 64;
  const int rows = d.sizes.raw_height;
  const auto readBands = [&](std::size_t firstBand, std::size_t endBand) {
    for (int band = static_cast<int>(firstBand); band != static_cast<int>(endBand); ++band) {
      const int y0 = band * kBandRows, y1 = std::min(rows, y0 + kBandRows);
      auto* target = reinterpret_cast<char*>(image + std::size_t(y0) * rowSamples);
      std::size_t left = std::size_t(y1 - y0) * rowSamples * 2;
      off_t at = offset + static_cast<off_t>(std::size_t(y0) * rowSamples * 2);
      while (left > 0) {
        const ssize_t n = ::pread(fd, target, left, at);
        if (n <= 0) {
          const std::lock_guard lock(failureLock);
          failure = std::error_code(n < 0 ? errno : EIO, std::generic_category());
          return;
        }
        target += n;
        left -= static_cast<std::size_t>(n);
        at += n;
      }
      std::uint16_t* samples = image + std::size_t(y0) * rowSamples;
      const std::size_t count = std::size_t(y1 - y0) * rowSamples;
      if (swap)
        for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::uint16_t>(samples[i] << 8 | samples[i] >> 8);
      if (!identityCurve)
        for (std::size_t i = 0; i < count; ++i) samples[i] = curve[samples[i]];
    }
  };
  // Isolated: the caller holds the image's lock, and a thread waiting here
  // must not take up other work that may want it.
  parallelForRanges(static_cast<std::size_t>((rows + kBandRows - 1) / kBandRows), 1, readBands, /*isolated=*/true);
  if (failure) throw std::system_error(failure, "Reading the raw image failed");

  // What LibRaw's unpack does after its decoder.
  d.rawdata.raw_image = image;
  blackFromMaskedAreas(d);
  unsigned least = d.color.cblack[3];
  for (unsigned c = 0; c < 3; ++c) least = std::min(least, d.color.cblack[c]);
  for (unsigned c = 0; c < 4; ++c) d.color.cblack[c] -= least;
  d.color.black += least;
  std::memmove(&d.rawdata.color, &d.color, sizeof d.color);
  std::memmove(&d.rawdata.sizes, &d.sizes, sizeof d.sizes);
  std::memmove(&d.rawdata.iparams, &d.idata, sizeof d.idata);
  std::memmove(&d.rawdata.ioparams, &internal.internal_output_params, sizeof internal.internal_output_params);
  d.progress_flags |= LIBRAW_PROGRESS_LOAD_RAW;
  return plane;
}

void releaseDirectUnpack(libraw_data_t* data) {
  if (data) data->rawdata.raw_image = nullptr;
}

#else

bool canUnpackDirectly(libraw_data_t*, std::uint64_t) { return false; }
std::shared_ptr<std::byte[]> unpackDirectly(libraw_data_t*, int) { return nullptr; }
void releaseDirectUnpack(libraw_data_t*) {}

#endif

}  // namespace pelora
