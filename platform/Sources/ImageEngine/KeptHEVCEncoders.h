// An HEVC encoder for libheif whose x265 encoders are kept open from one
// picture to the next.
//
// libheif's own x265 encoder opens an x265 encoder for every picture and
// closes it after: x265's tables, picture buffers and lookahead are made and
// filled, and its frame thread started and ended, for each picture, which
// for a small one is a quarter of its encode. This encoder takes libheif's
// x265 settings and makes of them the x265 parameters libheif makes, and
// codes a picture with an x265 encoder left idle by an earlier picture of
// the same size and settings where there is one. An encoder of still
// pictures codes every picture on its own (each an IDR picture with its
// parameter sets), and its rate control is set so that every picture gets
// the quantizer x265 gives the first picture of a fresh encoder; the one
// flag of a slice header x265 sets by the picture's number in its stream
// (the loop filter across slices, of no use to a picture of one slice) is
// set as for the first picture. A picture comes out byte for byte as
// libheif's encoder writes it.
//
// Kept are the encoders of pictures of fewer than `kKeptEncoderMaximumPixels`
// pixels (one frame thread each, and some 5 MB for 320 × 240, 9 MB at the
// largest), at most `kIdleEncodersKept` idle ones at a time; an idle one is
// closed `kIdleEncoderLifetime` after its last picture, so none stays once
// the pictures are over. Larger pictures get an encoder of their own, closed
// after them, as libheif's encoder does, and so do pictures x265 codes in
// part from what its memory held (a side it pads past the next multiple of
// 16), which no two encoders code alike. An encoder is kept for pictures
// coded at the niceness of the thread that opened it (its threads inherit
// that), so that background work never codes at another's priority.
#pragma once

#include <chrono>
#include <cstdint>

struct heif_context;
struct heif_encoder;
struct heif_error;

namespace pelora {

inline constexpr std::int64_t kKeptEncoderMaximumPixels = 512 * 512;
inline constexpr int kIdleEncodersKept = 8;
inline constexpr std::chrono::milliseconds kIdleEncoderLifetime{2000};

// The kept encoder of `context` (heif_encoder_release releases it). Its
// parameters are those of libheif's x265 encoder that the program uses,
// set as there: the lossy quality (heif_encoder_set_lossy_quality), "preset"
// and "tune", and "x265:<name>" strings handed to x265 as they are, in the
// order they were set; its other settings keep libheif's defaults (lossless
// off, "tu-intra-depth" 2, 4:2:0 chroma), and setting another (a chroma, a
// complexity) fails. Before it opens an x265 encoder it starts the threads
// x265 will ask for ("x265:frame-threads" and a pool of "x265:pools"
// threads, where each is a number), as x265 waits for ever for a thread the
// system refused: a refusal fails the encode with an error that
// `isHEVCEncoderThreadRefusal` tells. Each picture is handed to x265 once
// the interactive renders have paused, at most a quarter of a second later
// (ImageEngine/ImageContext.h, waitForInteractiveRendersToPause), or once
// those in flight have ended where somebody waits for the picture (an
// AwaitedWork on the coding thread): no interactive render may wait for
// such an encode.
heif_error getKeptHEVCEncoder(heif_context* context, heif_encoder** encoder);

// Whether x265 fills the whole of a picture's side of `side` pixels, padded
// to its least coding block of `leastBlock`, with copies of the side's last
// column or row. It copies them only as far as the next multiple of 16 and
// one more, and codes the padding beyond as its memory held it: the blocks
// along such an edge are coded from whatever an earlier picture left there,
// their visible part with them (a 1024 × 683 proxy coded in blocks of 32 at
// the least came out at 32-38 dB of PSNR along its last rows, differently
// from one encode to the next, where the rest had 51 dB). The side is taken
// as libheif hands it to x265: rounded up to even, and 64 at the least.
bool hevcPadsSideWholly(int side, int leastBlock);

// Whether an encode failed with `error` because the system refused, for
// now, a thread of the x265 encoder it had to open.
bool isHEVCEncoderThreadRefusal(const heif_error& error);

struct KeptHEVCEncoderCounts {
  int opened = 0;  // x265 encoders opened so far
  int reused = 0;  // pictures coded by an encoder kept from an earlier one
  // of them, pictures coded again by a fresh encoder, their slice header
  // being one the kept encoder's could not be made into
  int recoded = 0;
  int idle = 0;    // encoders kept now
};
KeptHEVCEncoderCounts keptHEVCEncoderCounts();

// Closes every idle encoder now (and with it its thread), and ends the
// thread that closes them: none of their threads is left. The way out of the
// process calls it, so that none of them runs while the statics go.
void closeIdleHEVCEncoders();

}  // namespace pelora
