// How proxies become files and back: a renderer that turns an image into a
// bitmap in sRGB, and the coders that write bitmaps as HEIC and read HEIC
// files as images.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Image.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

class ImageContext;

class FileReader {
 public:
  virtual ~FileReader() = default;
  virtual const UTType& contentType() const = 0;
  // The image of the file, decoded at once; null when the file cannot be
  // opened as an image. Throws SystemRefusalError when the system refused
  // the decoder a thread for now (the file is not at fault).
  virtual ImagePtr read(const URL& url) const = 0;
  // For log lines.
  virtual std::string typeName() const = 0;
};

class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // The disk cache takes the file extension from it.
  virtual const UTType& contentType() const = 0;
  // Writes the bitmap as a file at `url` (replacing one that is there).
  virtual void write(const Bitmap& bitmap, const URL& url) const = 0;
  virtual std::string typeName() const = 0;
};

struct WriteToDiskCacheError : std::exception {
  explicit WriteToDiskCacheError(std::string description) : description(std::move(description)) {}
  const char* what() const noexcept override { return description.c_str(); }
  std::string description;
};

// A failure libheif reports while encoding, with its message.
struct HeifEncodingError : std::exception {
  explicit HeifEncodingError(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// The x265 preset of proxy files. A cache wants throughput: "ultrafast"
// encodes a 3840×2560 proxy in about 0.6 s where the encoder's default takes
// about 3.4 s, at the price of somewhat larger files.
inline constexpr const char* kProxyEncoderPreset = "ultrafast";
// Sample adaptive offset, which "ultrafast" turns off, is turned on again:
// x265 (3.5) makes the filter's buffers for every picture whatever the
// setting, and frees them only when the filter ran, so each proxy encoded
// without it leaked some 0.15 MB (1536 × 1024) to 0.6 MB (3000 × 2000),
// three quarters of a megabyte for each imported photo. With it the proxy
// costs a little more encoding time and comes out slightly closer to its
// source.
inline constexpr const char* kProxyEncoderSAO = "1";
// The filter's search cut short where the picture's neighbourhood decides
// it: 7-11 % less processor time for a proxy, 0.01 dB of PSNR.
inline constexpr const char* kProxyEncoderLimitSAO = "1";
// Coding blocks of 32 × 32 at the least (the preset's coding tree is 32,
// so no block is split), and the cheapest rate-distortion decision: for a
// still photo at this quality most of the encoder's time went into trying
// the smaller splits and modes. Without them a proxy takes 40-45 % less
// processor time at a PSNR within 0.1 dB of the preset's (44.6 dB for a
// camera JPEG, 47.5 dB for a noisy 12 MP photo, 10-bit), its file 0-3 %
// larger for smooth or camera pictures, up to a fifth for fine noise. x265
// refuses a picture narrower or lower than its smallest block: such a proxy
// keeps the preset's blocks. Nor are they used where x265 would pad a side
// to a multiple of 32 further than it fills with copies of the edge
// (ImageEngine/KeptHEVCEncoders.h, hevcPadsSideWholly): the last blocks
// along that side would be coded from stale memory, their visible pixels
// with them. Such a proxy (a side of 2-14 past a multiple of 32: 684,
// 1000, 750) is coded in blocks of kProxyEncoderEdgeMinimumBlock at the
// least, which x265 always pads with copies of the edge, for some three
// quarters more of the encoder's work (1024 × 684: 3.6 billion instructions
// instead of 2.0).
inline constexpr int kProxyEncoderMinimumBlock = 32;
inline constexpr int kProxyEncoderEdgeMinimumBlock = 16;
// The least block of a proxy of `width` × `height` pixels, as above; none
// (the preset's) for a proxy narrower or lower than kProxyEncoderMinimumBlock.
std::optional<int> proxyEncoderMinimumBlock(int width, int height);
inline constexpr const char* kProxyEncoderRateDistortion = "1";
// Transforms of 16 × 16 at the largest (the preset's go to 32 × 32): x265's
// search of a 32 × 32 block's transforms then starts from its four 16 × 16
// quarters. A photo's proxy takes 7-10 % less of the encoder's processor
// time (a 320 × 240 crop of a camera photo 9.7 ms instead of 10.6, 1394 ×
// 930 143 ms instead of 158, at 10 bits) and comes out as close to its
// source or a little closer (PSNR +0.01 to +0.09 dB), its file within 2 %
// of the size; a flat picture is coded as fast as before.
inline constexpr const char* kProxyEncoderMaximumTransform = "16";
// Lossy quality of proxy files, 0...100 (0.8 of the range).
inline constexpr int kProxyEncoderQuality = 80;
// The encoder's threads: one frame encoder (a still proxy has one frame) and
// a pool of four for its rows of blocks, several proxies being encoded at
// once. x265 starts them as it opens and waits for ever for one the system
// refused, so they are started beforehand, where a refusal fails the encode
// with a SystemRefusalError (Concurrency/SystemRefusal.h): the proxy is
// written when it is next needed.
inline constexpr int kProxyEncoderFrameThreads = 1;
inline constexpr int kProxyEncoderPoolThreads = 4;
// A proxy of fewer pixels than this (a small photo's native proxy) is
// encoded by its frame encoder alone, without a pool: it has too few rows
// of blocks to spread, its encode (some 3.5 ms for 320 × 240) is shorter
// than starting and waking four threads, and an import encodes several of
// them at once. On one core such a proxy takes 20 % less processor time
// without the pool than with it. Its x265 encoder is one kept from an
// earlier proxy of its size where one is idle (ImageEngine/KeptHEVCEncoders.h):
// opening an encoder took a quarter of such a proxy's encode.
inline constexpr std::int64_t kProxyEncoderPoolMinimumPixels = 512 * 512;
// The pool threads for a proxy of `width` × `height` pixels:
// kProxyEncoderPoolThreads from kProxyEncoderPoolMinimumPixels on, else 0.
int proxyEncoderPoolThreads(int width, int height);
// A proxy of kProxyTiledMinimumPixels or more is coded as a HEIF grid of
// tiles of kProxyTileWidth × kProxyTileHeight, one tile after another, the
// grid's picture cropped to the proxy's size. x265 holds some 16 bytes a
// pixel of the picture it codes (its copy of the picture, the reconstructed
// one, the coefficients and the lower-resolution planes of its analysis): a
// 60 MP proxy coded whole took about a gigabyte beside its bitmap, a tile
// takes a few megabytes. The tile is a multiple of 64 each way (coded at its
// size, no crop, in blocks of kProxyEncoderMinimumBlock) and below
// kKeptEncoderMaximumPixels, so that one x265 encoder, kept with its pool of
// kProxyEncoderTilePoolThreads threads, codes every tile of a proxy (and of
// the next photo's). Readers see one picture of the proxy's size; a tile's
// edge, like a block's, is coded on its own.
// A proxy of kProxyEncoderPoolMinimumPixels or more is coded in tiles too
// where it takes two tiles or more and its grid (coded whole, cropped
// after) is no more of the encoder's work than the picture coded whole:
//   columns·rows·kProxyTileWidth·kProxyTileHeight ≤ w·h·c,
// c = 1 where the whole picture is coded in blocks of 32 (so 1536 × 1024,
// 1366 × 1024 and 1024 × 768 are coded whole: their grids are a sixth to a
// half larger), and kProxyEncoderEdgeBlockCost where a side takes blocks of
// 16 (a side of 2-14 past a multiple of 32: 1394 × 930 and 1024 × 683 are
// tiled). Each tile is handed to the encoder on its own, once the
// interactive renders have paused (ImageEngine/KeptHEVCEncoders.h; in the
// foreground once those in flight have ended): an import's proxy coded
// whole held the cores for a tenth of a second or more beside the frame of
// a look pressed meanwhile, a tile holds them for a hundredth.
inline constexpr int kProxyTileWidth = 512;
inline constexpr int kProxyTileHeight = 448;
inline constexpr std::int64_t kProxyTiledMinimumPixels = 4 * 1024 * 1024;
inline constexpr int kProxyEncoderTilePoolThreads = kProxyEncoderPoolThreads;
// The encoder's work for a pixel coded in blocks of 16 at the least against
// blocks of 32 (1024 × 684: 3.6 billion instructions against 2.0).
inline constexpr double kProxyEncoderEdgeBlockCost = 1.8;
bool proxyIsCodedInTiles(int width, int height);

// Reads HEIF through the engine's reader (8- to 16-bit files, ICC or NCLX
// colour), and writes 8-bit HEIC. The live cache only reads with it.
class Heif8BitReaderWriter final : public FileReader, public FileWriter {
 public:
  explicit Heif8BitReaderWriter(UTType contentType = UTType::heic()) : contentType_(std::move(contentType)) {}
  const UTType& contentType() const override { return contentType_; }
  ImagePtr read(const URL& url) const override;
  // 8 bits per component, sRGB (NCLX), quality 0.8, no thumbnail. Throws
  // WriteToDiskCacheError "CGImageDestinationCreateWithURL failed with url:
  // <path>" when the encoder cannot be set up for the bitmap, and
  // "CGImageDestinationFinalize failed with url: <path>" when encoding or
  // writing fails; a write the disk has no room for throws a FileError
  // (`fileWriteOutOfSpace`, URL/FileError.h).
  void write(const Bitmap& bitmap, const URL& url) const override;
  std::string typeName() const override { return "Heif8BitReaderWriter"; }

 private:
  UTType contentType_;
};

// Writes 10-bit HEIC (HEVC Main 10) with an NCLX sRGB box: primaries BT.709
// (1), transfer IEC 61966-2-1 (13), full range; quality 0.8 and the preset
// above. Throws HeifEncodingError with libheif's message, and a FileError
// (`fileWriteOutOfSpace`) for a write the disk has no room for.
class Heif10BitWriter final : public FileWriter {
 public:
  explicit Heif10BitWriter(UTType contentType = UTType::heic()) : contentType_(std::move(contentType)) {}
  const UTType& contentType() const override { return contentType_; }
  void write(const Bitmap& bitmap, const URL& url) const override;
  std::string typeName() const override { return "Heif10BitWriter"; }

 private:
  UTType contentType_;
};

// A proxy of fewer pixels than this is rendered by its own thread alone,
// not spread over oneTBB's workers: its render is a millisecond or two, the
// tiles of one are too few to be worth waking the workers for (and their
// spinning once the tiles are done), and an import renders several at once.
inline constexpr std::int64_t kProxyRenderSpreadMinimumPixels = 512 * 512;
// The photos from which proxies written in the background keep their decode
// slot until their files are encoded; a smaller one gives it back once its
// sizes are rendered.
inline constexpr std::int64_t kDecodeSlotThroughEncodesMinimumPixels = 512 * 512;

// Renders images into bitmaps in sRGB through contexts of its own (16-bit
// float intermediates, high-quality downsampling, no cached intermediates),
// one for the proxies below kProxyRenderSpreadMinimumPixels and one for the
// rest. Safe to call from any thread; several renders may run at once.
class BitmapRenderer {
 public:
  struct FailedToRenderCGImageError : std::exception {
    const char* what() const noexcept override { return "FailedToRenderCGImageError"; }
  };

  BitmapRenderer();
  ~BitmapRenderer();
  BitmapRenderer(const BitmapRenderer&) = delete;
  BitmapRenderer& operator=(const BitmapRenderer&) = delete;

  // The whole extent of `image` in `format` (the working format, 16-bit
  // float, when absent), in sRGB. The render runs on a thread of its own
  // while the caller waits; a cancelled caller's render stops early and
  // throws CancellationError. An empty or infinite extent, or a render that
  // fails, throws FailedToRenderCGImageError.
  Bitmap render(const ImagePtr& image, std::optional<PixelFormat> format = std::nullopt) const;

 private:
  std::unique_ptr<ImageContext> context_;
  std::unique_ptr<ImageContext> smallContext_;
};

}  // namespace pelora
