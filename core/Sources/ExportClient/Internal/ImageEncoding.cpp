/*
 * Encodes a bitmap into the bytes of a JPEG, TIFF, PNG or HEIC file, wholly in memory. Each
 * encoder first has requireFormat check the pixel layout, then sets up its library, passes on the
 * ICC profile if there is one, copies or streams the rows from top to bottom and returns a vector.
 * The libraries report trouble differently: libjpeg and libpng jump out through an error callback,
 * libtiff returns a status and libheif an error value. Each is turned into a C++ exception once
 * the library's own frames have been left. The encoders share small helpers but keep no state here
 * between calls.
 */
#include "ExportClient/Internal/ImageEncoding.h"
#include "Concurrency/ReservedThreads.h"
#include "Concurrency/SystemRefusal.h"
#include "ImageEngine/HEVCEncoderStart.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace pelora {

// The inner clamp comes before the multiplication, so that an infinite or huge value still gives a
// product lround can represent; the outer one cuts the result to the range. So 0.5 gives 50, while
// 1.7 gives 170 and then 100, and -3 becomes -1, then -100, then 0. NaN is handled first because a
// clamp would let it through to lround.
int encoderQuality(double quality) {
  if (std::isnan(quality)) return 100;
  return static_cast<int>(std::clamp(std::lround(100.0 * std::clamp(quality, -1.0, 2.0)), 0L, 100L));
}

namespace {

// Called first by each encoder, because the row loops step by a fixed pixel size and do not look
// at the format again: an unlisted layout would be read at the wrong offsets. An empty size or a
// null pointer is refused too.
void requireFormat(const BitmapView& pixels, std::initializer_list<PixelFormat> formats) {
  if (pixels.width <= 0 || pixels.height <= 0 || !pixels.data)
    throw std::runtime_error("There are no pixels to encode.");
  for (auto format : formats)
    if (pixels.format == format) return;
  throw std::runtime_error(std::string("Pixels in ") + name(pixels.format) + " cannot be encoded here.");
}

// ------------------------------------------------------------------ JPEG

struct JPEGErrors {
  // Must stay the first member: libjpeg hands back only the address of this manager, and
  // jpegErrorExit casts it to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  // Filled before the jump and read after it, so the text outlives the libjpeg call that failed.
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this callback to return, and its default one ends the process. The text
// is formatted while the error's details are still in the manager, then control goes back to the
// setjmp in encodeJPEG.
void jpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JPEGErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Drops warnings and trace messages, which libjpeg's default handler would print to standard
// error.
void jpegSilence(j_common_ptr, int) {}

}  // namespace

std::vector<std::uint8_t> encodeJPEG(const BitmapView& pixels, double quality, const std::vector<std::uint8_t>& icc) {
  requireFormat(pixels, {PixelFormat::rgba8});
  jpeg_compress_struct info{};
  JPEGErrors errors{};
  // Installed before jpeg_create_compress, since the creation itself can already report an error
  // through it.
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegErrorExit;
  errors.manager.emit_message = jpegSilence;
  // libjpeg allocates this memory with malloc and moves to a larger block when the file outgrows
  // it. The address and size are final only once jpeg_finish_compress has run, so the copy into
  // the vector comes after it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Nothing with a destructor lives between setjmp and the end of the
  // compression, so the jump back skips no clean-up.
  if (setjmp(errors.jump)) {
    // Reached only through the longjmp in jpegErrorExit; the first pass through setjmp gives 0.
    // Throwing here and not in the callback keeps the exception from having to pass through the
    // library's C frames.
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw std::runtime_error(std::string("JPEG encoding failed: ") + errors.message);
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(pixels.width);
  info.image_height = static_cast<JDIMENSION>(pixels.height);
  // The fourth byte of every pixel (alpha) is skipped by the encoder.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBX;
  // The order matters: the defaults are chosen from in_color_space, so that is set before, and
  // they overwrite the quantisation tables and coding options, so those are set after.
  jpeg_set_defaults(&info);
  // TRUE holds the quantisation values to 255, which keeps low qualities within baseline JPEG.
  // libjpeg treats a quality of 0 as 1.
  jpeg_set_quality(&info, encoderQuality(quality), TRUE);
  // The standard Huffman tables, in one pass: tables fitted to the photo
  // (optimize_coding) keep every coefficient of the image for a second pass
  // and made the encoding of a 12 MP photo 2.5 times as long, for files some
  // 7 % smaller with the same pixels.
  info.optimize_coding = FALSE;
  jpeg_start_compress(&info, TRUE);
  // The profile goes into marker segments, which have to come after the start of the compression
  // and before the first row. libjpeg splits a long profile over several of them.
  if (!icc.empty()) jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned int>(icc.size()));
  while (info.next_scanline < info.image_height) {
    // next_scanline is advanced by jpeg_write_scanlines itself, so the loop keeps no counter. The
    // const_cast only satisfies the library's signature; the row is read, not changed.
    auto* row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(pixels.row(static_cast<int>(info.next_scanline))));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// ------------------------------------------------------------------ TIFF

namespace {

// The seekable file libtiff needs, since it goes back to fill in offsets after writing data. The
// position may lie past the end: a read there gives nothing, and a write fills the gap with zeros.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
};

// The inner minimum keeps the subtraction from wrapping when the position is past the end. With
// 100 bytes, a read of 20 at position 90 gives 10, and one at position 120 gives 100 - 100 = 0.
tsize_t tiffRead(thandle_t handle, tdata_t data, tsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), file.bytes.size() - std::min(file.position, file.bytes.size()));
  if (count) std::memcpy(data, file.bytes.data() + file.position, count);
  file.position += count;
  return static_cast<tsize_t>(count);
}

// Grows the file only when the write passes its end, so patching an earlier offset keeps the
// length: with 100 bytes, 4 written at position 4 leave 100, and 4 written at position 98 make
// 102.
tsize_t tiffWrite(thandle_t handle, tdata_t data, tsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const auto count = static_cast<std::size_t>(size);
  if (file.position + count > file.bytes.size()) file.bytes.resize(file.position + count);
  std::memcpy(file.bytes.data() + file.position, data, count);
  file.position += count;
  return size;
}

// A whence other than SEEK_CUR and SEEK_END counts from the start. An offset below zero arrives as
// a huge unsigned number and the addition wraps round to the right place: 8 back from 100 gives
// 92.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const std::size_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.bytes.size() : 0;
  file.position = base + static_cast<std::size_t>(offset);
  return static_cast<toff_t>(file.position);
}

// There is nothing to close: the bytes belong to encodeTIFF, which still takes them after
// TIFFClose.
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<toff_t>(static_cast<MemoryFile*>(handle)->bytes.size()); }
// Returning 0 tells libtiff that the file cannot be mapped, so it reads through tiffRead.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// Zip becomes the Adobe deflate value 8, not the older deflate value 32946. The last return covers
// a value outside the enumeration.
std::uint16_t tiffCompression(TIFFCompressionMethod method) {
  switch (method) {
    case TIFFCompressionMethod::noCompression:
      return COMPRESSION_NONE;
    case TIFFCompressionMethod::lzw:
      return COMPRESSION_LZW;
    case TIFFCompressionMethod::packbits:
      return COMPRESSION_PACKBITS;
    case TIFFCompressionMethod::zip:
      return COMPRESSION_ADOBE_DEFLATE;
  }
  return COMPRESSION_NONE;
}

}  // namespace

std::vector<std::uint8_t> encodeTIFF(const BitmapView& pixels, TIFFCompressionMethod compression,
                                     const std::vector<std::uint8_t>& icc, const TIFFResolution& resolution) {
  requireFormat(pixels, {PixelFormat::rgba8, PixelFormat::rgba16});
  const bool sixteen = pixels.format == PixelFormat::rgba16;
  MemoryFile file;
  // Mode "w" makes a classic TIFF in the machine's own byte order, which is why the 16-bit samples
  // further down are copied without swapping.
  TIFF* tiff = TIFFClientOpen("export", "w", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                              tiffUnmap);
  if (!tiff) throw std::runtime_error("TIFF encoding failed: the file could not be started.");
  // Declared after the MemoryFile, so it is destroyed first: when something below throws,
  // TIFFClose may still write through the callbacks into a live file.
  std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tiff, TIFFClose);
  const int width = pixels.width, height = pixels.height;
  const std::size_t sampleBytes = sixteen ? 2 : 1;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 * sampleBytes;
  // The chain stops at the first field that is refused. Strips hold about 256 KiB: a row 4000
  // pixels wide in 16 bits takes 4000 × 3 × 2 = 24000 bytes, so 262144 / 24000 gives 10 rows per
  // strip. A row larger than a strip would give 0, which is raised to 1.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, sixteen ? 16 : 8) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, tiffCompression(compression)) &&
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(resolution.x)) &&
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(resolution.y)) &&
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, resolution.unit) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                         static_cast<std::uint32_t>(std::max<std::size_t>(1, (256 << 10) / rowBytes)));
  if (ok && !icc.empty())
    ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
  if (!ok) throw std::runtime_error("TIFF encoding failed: the fields could not be set.");
  // A scratch row, needed to close the gaps left by alpha and because libtiff may alter the buffer
  // it is given.
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    const std::byte* in = pixels.row(y);
    if (sixteen) {
      // Here out counts 16-bit samples, so 3 * x moves 6 bytes per pixel, while the source moves
      // 8: the first three samples are copied and the fourth is left behind. The 8-bit branch does
      // the same with 3 of 4 bytes.
      auto* out = reinterpret_cast<std::uint16_t*>(row.data());
      for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 8 * static_cast<std::size_t>(x), 6);
    } else {
      for (int x = 0; x < width; ++x) std::memcpy(row.data() + 3 * x, in + 4 * static_cast<std::size_t>(x), 3);
    }
    if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      throw std::runtime_error("TIFF encoding failed: a row could not be written.");
  }
  // Written explicitly so that a failure can be thrown; TIFFClose returns no status.
  if (!TIFFWriteDirectory(tiff)) throw std::runtime_error("TIFF encoding failed: the directory could not be written.");
  // TIFFClose has to run before the bytes are moved out, because it can still write through the
  // callbacks.
  closer.reset();
  return std::move(file.bytes);
}

// ------------------------------------------------------------------ PNG

namespace {

// One object serves as both the output target and the error target of libpng, and outlives the
// jump in encodePNG.
struct PNGState {
  std::vector<std::uint8_t> bytes;
  std::string message;
};

void pngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* state = static_cast<PNGState*>(png_get_io_ptr(png));
  state->bytes.insert(state->bytes.end(), data, data + size);
}
void pngFlush(png_structp) {}
// libpng must not get control back from an error callback. The message is copied first, since the
// code after the jump has only the state to read it from.
void pngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PNGState*>(png_get_error_ptr(png));
  state->message = message ? message : "";
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// These constants are bit flags for png_set_filter, not the filter numbers stored in each row,
// which is how one value can allow all five filters.
int pngFilters(PNGCompressionFilter filter) {
  switch (filter) {
    case PNGCompressionFilter::noFilters:
      return PNG_FILTER_NONE;
    case PNGCompressionFilter::sub:
      return PNG_FILTER_SUB;
    case PNGCompressionFilter::up:
      return PNG_FILTER_UP;
    case PNGCompressionFilter::average:
      return PNG_FILTER_AVG;
    case PNGCompressionFilter::paeth:
      return PNG_FILTER_PAETH;
    case PNGCompressionFilter::adaptive:
      return PNG_ALL_FILTERS;
  }
  return PNG_ALL_FILTERS;
}

}  // namespace

std::vector<std::uint8_t> encodePNG(const BitmapView& pixels, PNGCompressionFilter filter,
                                    const std::vector<std::uint8_t>& icc) {
  requireFormat(pixels, {PixelFormat::rgba8, PixelFormat::rgba16});
  const bool sixteen = pixels.format == PixelFormat::rgba16;
  PNGState state;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
  if (!png) throw std::runtime_error("PNG encoding failed: no encoder.");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("PNG encoding failed: no encoder.");
  }
  // As with JPEG: no object with a destructor is made between here and the
  // end of writing.
  if (setjmp(png_jmpbuf(png))) {
    // Neither pointer changes between setjmp and the end of writing, so both still have defined
    // values after the jump.
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed: " + state.message);
  }
  png_set_write_fn(png, &state, pngWrite, pngFlush);
  // The header declares three channels although the rows in memory have four; the filler setting
  // below bridges the two.
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
               sixteen ? 16 : 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, pngFilters(filter));
  // Has to precede png_write_info, which writes the chunks that come before the pixels, the
  // profile among them.
  if (!icc.empty())
    png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), static_cast<png_uint_32>(icc.size()));
  png_write_info(png, info);
  // The rows are RGBA; the encoder drops the fourth sample of each pixel,
  // and 16-bit samples go out in the file's big-endian order.
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Swaps the two bytes of each sample, which takes the rows to be little-endian in memory.
  if (sixteen) png_set_swap(png);
  for (int y = 0; y < pixels.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels.row(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::move(state.bytes);
}

// ------------------------------------------------------------------ HEIC

namespace {

// The release function is a template argument, so the deleter holds no state and each smart
// pointer is as small as a plain one.
template <class T, void (*Free)(T*)>
struct HeifDeleter {
  void operator()(T* value) const { Free(value); }
};
using HeifContextPtr = std::unique_ptr<heif_context, HeifDeleter<heif_context, heif_context_free>>;
using HeifEncoderPtr = std::unique_ptr<heif_encoder, HeifDeleter<heif_encoder, heif_encoder_release>>;
// The wrapper is needed because libheif's function takes a pointer to const, a type the deleter's
// template parameter does not accept. The same goes for releaseHandle.
void releaseImage(heif_image* image) { heif_image_release(image); }
using HeifImagePtr = std::unique_ptr<heif_image, HeifDeleter<heif_image, releaseImage>>;
void releaseHandle(heif_image_handle* handle) { heif_image_handle_release(handle); }
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifDeleter<heif_image_handle, releaseHandle>>;
using HeifOptionsPtr =
    std::unique_ptr<heif_encoding_options, HeifDeleter<heif_encoding_options, heif_encoding_options_free>>;
using HeifNCLXPtr =
    std::unique_ptr<heif_color_profile_nclx, HeifDeleter<heif_color_profile_nclx, heif_nclx_color_profile_free>>;

// Turns a libheif error into an exception; `what` names the step that failed, in the message only.
void check(heif_error error, const char* what) {
  if (error.code != heif_error_Ok)
    throw std::runtime_error(std::string("HEIC encoding failed (") + what + "): " + (error.message ? error.message : ""));
}

}  // namespace

// Fills an image owned by libheif, encodes it, attaches the metadata and only then writes the
// file. The order is fixed: Exif and XMP are attached to the handle that the encoding returns, and
// must be in the context before it is written.
std::vector<std::uint8_t> encodeHEIC(const BitmapView& pixels, double quality, const std::vector<std::uint8_t>& icc,
                                     const std::vector<std::uint8_t>& exif, const std::string& xmp) {
  requireFormat(pixels, {PixelFormat::rgba8, PixelFormat::rgb10});
  const bool ten = pixels.format == PixelFormat::rgb10;
  const int width = pixels.width, height = pixels.height;
  heif_image* raw = nullptr;
  check(heif_image_create(width, height, heif_colorspace_RGB,
                          ten ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &raw),
        "image");
  HeifImagePtr image(raw);
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, ten ? 10 : 8), "plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y) {
    // libheif may pad its rows, so each row starts at a multiple of the stride and not of the
    // pixel size.
    std::uint8_t* out = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    const std::byte* in = pixels.row(y);
    if (ten) {
      for (int x = 0; x < width; ++x) {
        // Three 10-bit channels packed from the lowest bit up, the top two bits unused. For a
        // packed value of 1023 + (512 << 10), the loop takes 1023, then 512, then 0, and stores
        // each in two bytes. The memcpy calls avoid any demand on alignment.
        std::uint32_t packed;
        std::memcpy(&packed, in + 4 * static_cast<std::size_t>(x), 4);
        for (int c = 0; c < 3; ++c) {
          const auto v = static_cast<std::uint16_t>((packed >> (10 * c)) & 0x3FF);
          std::memcpy(out + 6 * static_cast<std::size_t>(x) + 2 * c, &v, 2);
        }
      }
    } else {
      for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 4 * static_cast<std::size_t>(x), 3);
    }
  }
  // "prof" is the type code of an unrestricted ICC profile in the file's colour box.
  if (!icc.empty()) check(heif_image_set_raw_color_profile(image.get(), "prof", icc.data(), icc.size()), "profile");

  startHEVCEncoder(ten ? 10 : 8);
  HeifContextPtr context(heif_context_alloc());
  heif_encoder* rawEncoder = nullptr;
  check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder), "encoder");
  HeifEncoderPtr encoder(rawEncoder);
  check(heif_encoder_set_lossy_quality(encoder.get(), encoderQuality(quality)), "quality");
  // Full-range BT.601 for the conversion to YCbCr; the colours themselves
  // are the ICC profile's.
  HeifNCLXPtr nclx(heif_nclx_color_profile_alloc());
  nclx->color_primaries = heif_color_primaries_unspecified;
  nclx->transfer_characteristics = heif_transfer_characteristic_unspecified;
  nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
  nclx->full_range_flag = 1;
  // x265 starts its threads as it opens, one frame encoder (a still has one
  // frame) and a pool for the rows of blocks, and waits for ever for one the
  // system refused: they are started beforehand, where a refusal fails the
  // export with the system's reason (ReservedThreads.h).
  const int poolThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  // The pool has one thread per core, from 1 to 16: an unknown core count, reported as 0, gives 1,
  // and 64 cores give 16. These two parameters and the reservation below must agree; on 8 cores
  // that is 1 + 8 = 9 threads.
  check(heif_encoder_set_parameter_string(encoder.get(), "x265:frame-threads", "1"), "frame threads");
  check(heif_encoder_set_parameter_string(encoder.get(), "x265:pools", std::to_string(poolThreads).c_str()), "pools");
  const auto threads = ThreadReserve::make();
  if (threads->add(1 + poolThreads) < 1 + poolThreads)
    throw SystemRefusalError(EAGAIN, "The system refused to start the HEIF encoder's threads for now");
  HeifOptionsPtr options(heif_encoding_options_alloc());
  options->save_alpha_channel = 0;
  options->image_orientation = heif_orientation_normal;
  // The options only borrow the colour profile, so nclx has to live until the encoding is over.
  options->output_nclx_profile = nclx.get();
  heif_image_handle* rawHandle = nullptr;
  {
    // The scope ends with the encoding call, the one step here that uses the reserved threads.
    const ThreadReserve::Scope encoderThreads(threads);
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle), "encode");
  }
  HeifHandlePtr handle(rawHandle);
  if (!exif.empty())
    check(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), static_cast<int>(exif.size())),
          "Exif");
  if (!xmp.empty())
    check(heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.data(), static_cast<int>(xmp.size())),
          "XMP");
  std::vector<std::uint8_t> bytes;
  heif_writer writer{};
  writer.writer_api_version = 1;
  // Captures nothing, so that it converts to the C function pointer libheif wants; the vector
  // comes in as `target`, the last argument of heif_context_write. Appending also works if the
  // data comes in several pieces.
  writer.write = [](heif_context*, const void* data, size_t size, void* target) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(target);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), begin, begin + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
  };
  check(heif_context_write(context.get(), &writer, &bytes), "write");
  return bytes;
}

}  // namespace pelora
