#include "ImageEngine/HEVCEncoderStart.h"

#include <libheif/heif.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Concurrency/ReservedThreads.h"
#include "Concurrency/SystemRefusal.h"

namespace pelora {

namespace {

void check(heif_error error, const char* what) {
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string("HEVC encoder start: ") + what + ": " + error.message);
}

// A 64 × 64 grey picture of `bitDepth` bits through a whole encode, with one
// frame thread and no pool: the least that opens an encoder of that depth.
void encodeOnePicture(int bitDepth) {
  constexpr int side = 64;
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(nullptr, &heif_image_release);
  heif_image* rawImage = nullptr;
  check(heif_image_create(side, side, heif_colorspace_YCbCr, heif_chroma_420, &rawImage), "picture");
  image.reset(rawImage);
  for (const auto& [channel, extent] : {std::pair{heif_channel_Y, side}, std::pair{heif_channel_Cb, side / 2},
                                       std::pair{heif_channel_Cr, side / 2}}) {
    check(heif_image_add_plane(image.get(), channel, extent, extent, bitDepth), "plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), channel, &stride);
    std::memset(plane, 0, static_cast<std::size_t>(stride) * extent);
  }
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder), "encoder");
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, &heif_encoder_release);
  heif_encoder_set_parameter(encoder.get(), "preset", "ultrafast");
  heif_encoder_set_parameter_string(encoder.get(), "x265:frame-threads", "1");
  heif_encoder_set_parameter_string(encoder.get(), "x265:pools", "none");
  // x265 waits for ever for a thread the system refused: its one frame
  // thread is started beforehand, where a refusal can be answered.
  const auto threads = ThreadReserve::make();
  if (threads->add(1) < 1) throw SystemRefusalError(EAGAIN, "The system refused to start the HEVC encoder's thread for now");
  const ThreadReserve::Scope scope(threads);
  check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr), "encode");
}

}  // namespace

void startHEVCEncoder(int bitDepth) {
  static std::once_flag started[3];
  const int index = bitDepth <= 8 ? 0 : bitDepth <= 10 ? 1 : 2;
  // A throw leaves the flag unset: the next caller tries again.
  std::call_once(started[index], [&] { encodeOnePicture(bitDepth <= 8 ? 8 : bitDepth <= 10 ? 10 : 12); });
}

}  // namespace pelora
