#include "ImageEngine/KeptHEVCEncoders.h"
#include "ImageEngine/ImageContext.h"

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <sys/resource.h>
#include <unistd.h>
#include <x265.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Concurrency/KeptThreads.h"
#include "Concurrency/ReservedThreads.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/TaskLocal.h"
#include "ImageEngine/HEVCEncoderStart.h"

namespace pelora {

namespace {

constexpr const char* kThreadsRefused = "The system refused to start the HEVC encoder's threads for now";
constexpr const char* kEncoderName = "pelora-kept-x265";

heif_error failure(heif_error_code code, heif_suberror_code subcode, const char* message) {
  return heif_error{code, subcode, message};
}
heif_error ok() { return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"}; }
heif_error unsupportedParameter() {
  return failure(heif_error_Usage_error, heif_suberror_Unsupported_parameter, "Unsupported encoder parameter");
}
heif_error invalidParameterValue() {
  return failure(heif_error_Usage_error, heif_suberror_Invalid_parameter_value, "Invalid parameter value");
}

// One of the settings libheif's x265 encoder hands to x265 in their order:
// the quality, lossless, "tu-intra-depth" and "x265:" ones.
struct Setting {
  std::string name;
  int number = 0;
  std::string text;
  bool isText = false;

  static Setting ofNumber(std::string name, int number) { return {std::move(name), number, {}, false}; }
  static Setting ofText(std::string name, std::string text) { return {std::move(name), 0, std::move(text), true}; }
};

struct Settings {
  std::string preset = "slow";
  std::string tune = "ssim";
  std::vector<Setting> ordered;

  Settings() {
    set(Setting::ofNumber(heif_encoder_parameter_name_quality, 50));
    set(Setting::ofNumber(heif_encoder_parameter_name_lossless, 0));
    set(Setting::ofNumber("tu-intra-depth", 2));
  }
  // As libheif: a setting set again moves to the end.
  void set(Setting setting) {
    std::erase_if(ordered, [&](const Setting& s) { return s.name == setting.name; });
    ordered.push_back(std::move(setting));
  }
  const Setting* find(const std::string& name) const {
    for (const auto& s : ordered)
      if (s.name == name) return &s;
    return nullptr;
  }
};

// What of x265's parameters its slice headers of a picture hang on (as x265
// writes them: one slice, no extra header bits, no output flag, no
// deblocking override).
struct SliceHeaderLayout {
  bool sao = false;              // the SAO flags of luma and chroma
  bool chroma = true;            // a chroma SAO flag, with the luma one
  bool chromaQpOffsets = false;  // the slice's chroma QP offsets
  bool deblocking = true;        // the picture is deblocked
  bool oneSlice = true;          // the loop filter flag is set by the picture's number
};

// An x265 encoder with what it was opened for.
struct OpenEncoder {
  const x265_api* api = nullptr;
  x265_encoder* encoder = nullptr;
  std::string key;
  bool keepable = false;
  SliceHeaderLayout layout;
  // Pictures coded so far: the number in its stream of the next.
  std::int64_t pictures = 0;

  void close() {
    if (encoder) api->encoder_close(encoder);
    encoder = nullptr;
  }
};

// The idle encoders, oldest first, and their closing: each lives
// kIdleEncoderLifetime past its last picture, on a kept thread that waits
// for the oldest to expire while any is idle (and ends once it has been
// without any for as long).
class Pool {
 public:
  std::optional<OpenEncoder> take(const std::string& key) {
    const std::lock_guard lock(mutex_);
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
      if (it->encoder.key != key) continue;
      OpenEncoder taken = it->encoder;
      idle_.erase(std::next(it).base());
      ++reused_;
      return taken;
    }
    return std::nullopt;
  }

  void opened() {
    const std::lock_guard lock(mutex_);
    ++opened_;
  }

  void recoded() {
    const std::lock_guard lock(mutex_);
    ++recoded_;
  }

  void giveBack(OpenEncoder encoder) {
    if (!encoder.keepable) {
      encoder.close();
      return;
    }
    std::vector<OpenEncoder> evicted;
    bool startCloser = false;
    {
      const std::lock_guard lock(mutex_);
      while (static_cast<int>(idle_.size()) >= kIdleEncodersKept) {
        evicted.push_back(idle_.front().encoder);
        idle_.pop_front();
      }
      idle_.push_back({encoder, std::chrono::steady_clock::now() + kIdleEncoderLifetime});
      if (!closerRunning_) closerRunning_ = startCloser = true;
    }
    for (auto& e : evicted) e.close();
    if (startCloser) this->startCloser();
  }

  // Closes the idle encoders now, and ends the thread that closes them.
  void closeIdle() {
    {
      const std::lock_guard lock(mutex_);
      ++ending_;
    }
    closeAll();
    closer().endThreads();
    bool late = false;
    {
      const std::lock_guard lock(mutex_);
      --ending_;
      // Given back meanwhile: they wait out their lifetime as any other.
      if (!idle_.empty() && !closerRunning_) closerRunning_ = late = true;
    }
    if (late) startCloser();
  }

  KeptHEVCEncoderCounts counts() const {
    const std::lock_guard lock(mutex_);
    return {.opened = opened_, .reused = reused_, .recoded = recoded_, .idle = static_cast<int>(idle_.size())};
  }

 private:
  struct Idle {
    OpenEncoder encoder;
    std::chrono::steady_clock::time_point until;
  };

  static KeptThreads& closer() {
    static auto* const threads = new KeptThreads({.idleTimeout = kIdleEncoderLifetime, .maximumThreads = 1});
    return *threads;
  }

  void startCloser() {
    // The closing serves every encoder of the process, whoever gives one
    // back, for as long as encoders come and go: it runs without the
    // task-locals of the work that gave back the first (a project's
    // dependencies, its database among them), which it would keep alive
    // long after that work and its project are gone.
    const TaskLocalContext::Scope nobodys{TaskLocalContext()};
    if (closer().run([this] { closeAsTheyExpire(); })) return;
    // Without a thread to close them later, none is kept.
    {
      const std::lock_guard lock(mutex_);
      closerRunning_ = false;
    }
    closeAll();
  }

  void closeAll() {
    std::deque<Idle> closing;
    {
      const std::lock_guard lock(mutex_);
      closing.swap(idle_);
    }
    for (auto& idle : closing) idle.encoder.close();
    expired_.notify_all();
  }

  void closeAsTheyExpire() {
    std::unique_lock lock(mutex_);
    while (!idle_.empty() && ending_ == 0) {
      const auto until = idle_.front().until;
      if (std::chrono::steady_clock::now() < until) {
        expired_.wait_until(lock, until);
        continue;
      }
      OpenEncoder expired = idle_.front().encoder;
      idle_.pop_front();
      lock.unlock();
      expired.close();
      lock.lock();
    }
    closerRunning_ = false;
  }

  mutable std::mutex mutex_;
  std::condition_variable expired_;
  std::deque<Idle> idle_;
  int opened_ = 0;
  int reused_ = 0;
  int recoded_ = 0;
  bool closerRunning_ = false;
  int ending_ = 0;  // closings of every idle encoder under way
};

// Never destroyed: encoders may still be closed while the statics go.
Pool& pool() {
  static auto* const instance = new Pool;
  return *instance;
}

// A heif_encoder: its settings, and the NAL units of its last picture,
// handed to libheif one at a time.
struct Encoder {
  Settings settings;
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::size_t, std::size_t>> units;  // where in `bytes`, how long
  std::size_t next = 0;

  void clear() {
    bytes.clear();
    units.clear();
    next = 0;
  }
};

// x265 sets the slice_loop_filter_across_slices_enabled_flag of a picture's
// slice by the picture's number in its stream: bit (number % 31) of this
// constant (its SLFASE_CONSTANT). A picture of one slice has no slice edge to
// filter across, so the flag changes nothing of its decode, but a picture
// coded by a kept encoder would differ from the same picture coded by a
// fresh one (picture 0) in that one bit.
constexpr std::uint32_t kSliceFilterFlags = 0x5f4e4a53;
bool sliceFilterFlagOf(std::int64_t picture) { return ((kSliceFilterFlags >> (picture % 31)) & 1) != 0; }

// The bits of a NAL unit's payload (past its two header bytes), read past
// its emulation prevention bytes (0x03 after two zero bytes), with the place
// of each in the unit.
class PayloadBits {
 public:
  PayloadBits(const std::uint8_t* unit, std::size_t size) : unit_(unit), size_(size) {}

  std::optional<int> bit() {
    if (!atNextBit()) return std::nullopt;
    const int value = (unit_[byte_] >> (7 - bit_)) & 1;
    if (++bit_ == 8) {
      bit_ = 0;
      ++byte_;
    }
    return value;
  }
  // ue(v), of at most 31 bits.
  std::optional<std::uint32_t> unsignedCode() {
    int zeros = 0;
    for (;;) {
      const auto b = bit();
      if (!b) return std::nullopt;
      if (*b) break;
      if (++zeros > 31) return std::nullopt;
    }
    std::uint64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
      const auto b = bit();
      if (!b) return std::nullopt;
      value = value << 1 | static_cast<std::uint64_t>(*b);
    }
    return static_cast<std::uint32_t>(value - 1);
  }
  // se(v), of which only its presence counts here.
  bool skipSignedCode() { return unsignedCode().has_value(); }

  // The place of the next bit: the unit's byte (never an emulation
  // prevention byte) and the bit in it, the highest first.
  std::optional<std::pair<std::size_t, int>> nextPlace() {
    if (!atNextBit()) return std::nullopt;
    return std::pair{byte_, bit_};
  }

 private:
  // Past an emulation prevention byte where the next bit begins one; false
  // past the end.
  bool atNextBit() {
    if (bit_ == 0 && byte_ >= 4 && byte_ < size_ && unit_[byte_] == 3 && unit_[byte_ - 1] == 0 && unit_[byte_ - 2] == 0)
      ++byte_;
    return byte_ < size_;
  }

  const std::uint8_t* unit_;
  std::size_t size_;
  std::size_t byte_ = 2;
  int bit_ = 0;
};

static_assert((kSliceFilterFlags & 1) != 0, "picture 0's slice filters across slices");

enum class SliceFlag { asPictureZero, notSet };

// Makes the slice header of `unit` (an IDR slice NAL unit without its start
// code, of picture `picture` of its encoder's stream) that of picture 0, in
// place: its loop filter flag set, as x265 sets it for picture 0. Answers
// notSet, the unit unchanged, when the header is not laid out as x265 writes
// it (the flag found is not the one x265 gives `picture`), or when setting
// the flag would change the unit's emulation prevention bytes (the byte
// holding it is zero, or follows two zero bytes).
SliceFlag codeAsPictureZero(std::uint8_t* unit, std::size_t size, const SliceHeaderLayout& layout,
                            std::int64_t picture) {
  if (!layout.oneSlice || sliceFilterFlagOf(picture)) return SliceFlag::asPictureZero;
  PayloadBits bits(unit, size);
  // The first slice segment of its picture, the flag of the output of the
  // pictures before, the parameter set's number, an I slice.
  const auto firstSegment = bits.bit();
  const auto noOutputOfPriorPictures = bits.bit();
  const auto parameterSet = bits.unsignedCode();
  const auto sliceType = bits.unsignedCode();
  if (firstSegment != 1 || !noOutputOfPriorPictures || !parameterSet || sliceType != 2u) return SliceFlag::notSet;
  bool sao = false;
  if (layout.sao) {
    const auto luma = bits.bit();
    const auto chroma = layout.chroma ? bits.bit() : std::optional<int>(0);
    if (!luma || !chroma) return SliceFlag::notSet;
    sao = *luma || *chroma;
  }
  if (!bits.skipSignedCode()) return SliceFlag::notSet;  // slice_qp_delta
  if (layout.chromaQpOffsets && (!bits.skipSignedCode() || !bits.skipSignedCode())) return SliceFlag::notSet;
  // Without SAO and deblocking the flag is not written.
  if (!sao && !layout.deblocking) return SliceFlag::asPictureZero;
  const auto place = bits.nextPlace();
  if (!place) return SliceFlag::notSet;
  const auto [byte, bit] = *place;
  const auto mask = static_cast<std::uint8_t>(0x80 >> bit);
  if ((unit[byte] & mask) != 0) return SliceFlag::notSet;
  if (unit[byte] == 0 || (byte >= 4 && unit[byte - 1] == 0 && unit[byte - 2] == 0)) return SliceFlag::notSet;
  unit[byte] = static_cast<std::uint8_t>(unit[byte] | mask);
  return SliceFlag::asPictureZero;
}

// libheif's rounding of the coded size: even, and 64 at the least.
int roundedSize(int size) {
  size = (size + 1) & ~1;
  return std::max(size, 64);
}

// Whether x265 fills all of a side of `side` samples padded to its least
// coding unit. It pads a picture to that unit by copies of its last column
// and row only as far as the next multiple of 16 and one more, and codes
// the padding beyond as its memory held it: a picture padded further is
// coded differently by one encoder and the next (by a kept one, as the
// picture before it left that memory), and gets an encoder of its own.
bool paddedWholly(int side, int leastUnit) {
  if (side % 16 == 0) return true;
  const int padded = (side + leastUnit - 1) / leastUnit * leastUnit;
  return padded <= (side + 15) / 16 * 16 + 1;
}

// The number of threads of an x265 pool set as "pools": 0 for "none" (or
// anything but a plain number, left to x265).
int poolThreads(const char* pools) {
  if (pools == nullptr || *pools == '\0') return 0;
  for (const char* c = pools; *c; ++c)
    if (*c < '0' || *c > '9') return 0;
  return std::atoi(pools);
}

// The x265 parameters libheif's x265 encoder makes for `image` from the
// same settings (a coded size rounded to even and to 64 at the least, the
// picture padded to it), or an error.
heif_error makeParameters(const x265_api* api, const Settings& settings, const heif_image* image,
                          heif_image_input_class inputClass, x265_param*& out) {
  const int width = heif_image_get_width(image, heif_channel_Y);
  const int height = heif_image_get_height(image, heif_channel_Y);
  const int depth = heif_image_get_bits_per_pixel_range(image, heif_channel_Y);
  const char* profile = depth == 8    ? "mainstillpicture"
                        : depth == 10 ? "main10-intra"
                        : depth == 12 ? "main12-intra"
                                      : nullptr;
  if (profile == nullptr) return unsupportedParameter();
  x265_param* param = api->param_alloc();
  api->param_default_preset(param, settings.preset.c_str(), settings.tune.c_str());
  api->param_apply_profile(param, profile);
  param->fpsNum = 1;
  param->fpsDenom = 1;
  // x265 codes no picture smaller than its coding tree unit.
  int ctuSize = 64;
  while (ctuSize > 16 && (width < ctuSize || height < ctuSize)) ctuSize /= 2;
  param->totalFrames = 1;
  param->internalCsp = X265_CSP_I420;
  api->param_parse(param, "info", "0");
  api->param_parse(param, "limit-modes", "0");
  api->param_parse(param, "limit-refs", "0");
  api->param_parse(param, "ctu", std::to_string(ctuSize).c_str());
  api->param_parse(param, "rskip", "0");
  api->param_parse(param, "rect", "1");
  api->param_parse(param, "amp", "1");
  api->param_parse(param, "aq-mode", "1");
  api->param_parse(param, "psy-rd", "1.0");
  api->param_parse(param, "psy-rdoq", "1.0");
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok) nclx = nullptr;
  api->param_parse(param, "range", nclx == nullptr || nclx->full_range_flag ? "full" : "limited");
  if (nclx != nullptr &&
      (inputClass == heif_image_input_class_normal || inputClass == heif_image_input_class_thumbnail)) {
    api->param_parse(param, "colorprim", std::to_string(nclx->color_primaries).c_str());
    api->param_parse(param, "transfer", std::to_string(nclx->transfer_characteristics).c_str());
    api->param_parse(param, "colormatrix", std::to_string(nclx->matrix_coefficients).c_str());
  }
  heif_nclx_color_profile_free(nclx);
  for (const auto& setting : settings.ordered) {
    if (setting.name == heif_encoder_parameter_name_quality) {
      param->rc.rfConstant = (100 - setting.number) / 2.0;
    } else if (setting.name == heif_encoder_parameter_name_lossless) {
      param->bLossless = setting.number;
    } else if (setting.name == "tu-intra-depth") {
      api->param_parse(param, "tu-intra-depth", std::to_string(setting.number).c_str());
    } else {
      api->param_parse(param, setting.name.c_str() + 5, setting.text.c_str());
    }
  }
  param->logLevel = X265_LOG_NONE;
  param->sourceWidth = roundedSize(width);
  param->sourceHeight = roundedSize(height);
  param->internalBitDepth = depth;
  out = param;
  return ok();
}

// What an encoder is opened for: the picture's depth and size (of which
// come its coded size and its coding tree unit), the settings, the colour
// the picture names, and the opening thread's niceness, which its threads
// keep.
std::string keyOf(const x265_param& param, const Settings& settings, const heif_image* image,
                  heif_image_input_class inputClass) {
  std::string key = std::to_string(param.internalBitDepth) + " " +
                    std::to_string(heif_image_get_width(image, heif_channel_Y)) + "x" +
                    std::to_string(heif_image_get_height(image, heif_channel_Y)) + " " + settings.preset + " " +
                    settings.tune + " " + std::to_string(static_cast<int>(inputClass));
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx != nullptr) {
    key += " nclx " + std::to_string(nclx->color_primaries) + "/" + std::to_string(nclx->transfer_characteristics) +
           "/" + std::to_string(nclx->matrix_coefficients) + "/" + std::to_string(nclx->full_range_flag);
  }
  heif_nclx_color_profile_free(nclx);
  for (const auto& s : settings.ordered) key += "\n" + s.name + "=" + (s.isText ? s.text : std::to_string(s.number));
  key += "\nnice " + std::to_string(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())));
  return key;
}

// Opens an x265 encoder for `param`, its threads started beforehand.
heif_error open(const x265_api* api, x265_param* param, OpenEncoder& out) {
  try {
    startHEVCEncoder(param->internalBitDepth);
  } catch (const SystemRefusalError&) {
    return failure(heif_error_Encoder_plugin_error, heif_suberror_Unspecified, kThreadsRefused);
  } catch (const std::exception&) {
    return failure(heif_error_Unsupported_filetype, heif_suberror_Unsupported_codec, "No HEVC encoder");
  }
  const auto threads = ThreadReserve::make();
  const int wanted = std::max(param->frameNumThreads, 0) + poolThreads(param->numaPools);
  if (threads->add(wanted) < wanted)
    return failure(heif_error_Encoder_plugin_error, heif_suberror_Unspecified, kThreadsRefused);
  const ThreadReserve::Scope scope(threads);
  out.encoder = api->encoder_open(param);
  if (out.encoder == nullptr)
    return failure(heif_error_Encoder_plugin_error, heif_suberror_Unspecified, "x265 refused its parameters");
  out.api = api;
  // What x265 made of the parameters (it turns some settings off or on as
  // others ask).
  x265_param* effective = api->param_alloc();
  api->encoder_parameters(out.encoder, effective);
  out.layout = {.sao = effective->bEnableSAO != 0,
                .chroma = effective->internalCsp != X265_CSP_I400,
                .chromaQpOffsets = effective->bHDR10Opt != 0,
                .deblocking = effective->bEnableLoopFilter != 0,
                .oneSlice = effective->maxSlices <= 1};
  api->param_free(effective);
  pool().opened();
  return ok();
}

const char* pluginName() { return "x265 HEVC encoder, kept between pictures"; }

heif_error newEncoder(void** encoder) {
  *encoder = new Encoder;
  return ok();
}

void freeEncoder(void* raw) { delete static_cast<Encoder*>(raw); }

heif_error setQuality(void* raw, int quality) {
  if (quality < 0 || quality > 100) return invalidParameterValue();
  static_cast<Encoder*>(raw)->settings.set(Setting::ofNumber(heif_encoder_parameter_name_quality, quality));
  return ok();
}

heif_error getQuality(void* raw, int* quality) {
  *quality = static_cast<Encoder*>(raw)->settings.find(heif_encoder_parameter_name_quality)->number;
  return ok();
}

heif_error setLossless(void*, int lossless) { return lossless ? unsupportedParameter() : ok(); }
heif_error getLossless(void*, int* lossless) {
  *lossless = 0;
  return ok();
}
heif_error setLoggingLevel(void*, int) { return ok(); }
heif_error getLoggingLevel(void*, int* level) {
  *level = 0;
  return ok();
}

const heif_encoder_parameter** listParameters(void*) {
  static const heif_encoder_parameter* none[] = {nullptr};
  return none;
}

heif_error setInteger(void* raw, const char* name, int value) {
  if (std::strcmp(name, heif_encoder_parameter_name_quality) == 0) return setQuality(raw, value);
  return unsupportedParameter();
}
heif_error getInteger(void* raw, const char* name, int* value) {
  if (std::strcmp(name, heif_encoder_parameter_name_quality) == 0) return getQuality(raw, value);
  return unsupportedParameter();
}
heif_error setBoolean(void*, const char*, int) { return unsupportedParameter(); }
heif_error getBoolean(void*, const char*, int*) { return unsupportedParameter(); }

heif_error setString(void* raw, const char* name, const char* value) {
  auto& settings = static_cast<Encoder*>(raw)->settings;
  if (std::strcmp(name, "preset") == 0) {
    settings.preset = value;
  } else if (std::strcmp(name, "tune") == 0) {
    settings.tune = value;
  } else if (std::strncmp(name, "x265:", 5) == 0) {
    settings.set(Setting::ofText(name, value));
  } else {
    return unsupportedParameter();
  }
  return ok();
}

heif_error getString(void* raw, const char* name, char* value, int size) {
  const auto& settings = static_cast<Encoder*>(raw)->settings;
  const std::string* text = std::strcmp(name, "preset") == 0 ? &settings.preset
                            : std::strcmp(name, "tune") == 0 ? &settings.tune
                                                              : nullptr;
  if (text == nullptr || size < 1) return unsupportedParameter();
  std::strncpy(value, text->c_str(), static_cast<std::size_t>(size) - 1);
  value[size - 1] = '\0';
  return ok();
}

void queryColorspace(heif_colorspace* colorspace, heif_chroma* chroma) {
  *colorspace = heif_colorspace_YCbCr;
  *chroma = heif_chroma_420;
}
void queryColorspace2(void*, heif_colorspace* colorspace, heif_chroma* chroma) { queryColorspace(colorspace, chroma); }

enum class Coded { asPictureZero, otherwise, failed };

// Codes `image` with `encoder` to its end, its NAL units (but the user data
// SEI, which says nothing of the picture) into `out`, each IDR slice's
// header made that of picture 0 of a stream where it can be.
Coded code(OpenEncoder& encoder, const x265_param* param, const heif_image* image, Encoder& out) {
  out.clear();
  const x265_api* api = encoder.api;
  x265_picture* picture = api->picture_alloc();
  api->picture_init(const_cast<x265_param*>(param), picture);
  const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  for (int c = 0; c < 3; ++c) {
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, channels[c], &picture->stride[c]);
    picture->planes[c] = const_cast<std::uint8_t*>(plane);
  }
  picture->bitDepth = param->internalBitDepth;
  x265_nal* nals = nullptr;
  std::uint32_t count = 0;
  const std::int64_t number = encoder.pictures++;
  // Coding a proxy streams through memory on every thread x265 has, and its
  // threads' low priority does not keep that traffic off a frame's cores:
  // a frame the photographer waits for has them first, and so does the next
  // frame of a drag (a drag of a slider then keeps its pace while an import
  // makes proxies, which catches up once the drag pauses). A picture
  // somebody waits for (a display's missing proxy) waits only for the
  // frames in flight.
  waitForInteractiveRendersToPause();
  int result = api->encoder_encode(encoder.encoder, &nals, &count, picture, nullptr);
  api->picture_free(picture);
  Coded coded = Coded::asPictureZero;
  // The picture's units come with it or once the encoder is flushed; the
  // flush that brings none says it is out, and the encoder waits for the
  // next picture.
  for (bool flushed = false;;) {
    if (result < 0) return Coded::failed;
    for (std::uint32_t i = 0; i < (result > 0 ? count : 0); ++i) {
      const std::uint8_t* bytes = nals[i].payload;
      std::size_t length = nals[i].sizeBytes;
      // Past the start code.
      while (length > 0 && *bytes == 0) {
        ++bytes;
        --length;
      }
      if (length == 0) continue;
      ++bytes;
      --length;
      if (length >= 3 && bytes[0] == 0x4e && bytes[2] == 5) continue;  // user data SEI
      const std::size_t at = out.bytes.size();
      out.bytes.insert(out.bytes.end(), bytes, bytes + length);
      out.units.emplace_back(at, length);
      const int type = (bytes[0] >> 1) & 0x3f;
      const bool idrSlice = type == 19 || type == 20;
      if (idrSlice &&
          codeAsPictureZero(out.bytes.data() + at, length, encoder.layout, number) != SliceFlag::asPictureZero)
        coded = Coded::otherwise;
    }
    if (result == 0 && flushed) return coded;
    result = api->encoder_encode(encoder.encoder, &nals, &count, nullptr, nullptr);
    flushed = true;
  }
}

heif_error encodeImage(void* raw, const heif_image* image, heif_image_input_class inputClass) {
  auto* encoder = static_cast<Encoder*>(raw);
  encoder->clear();
  if (heif_image_get_colorspace(image) != heif_colorspace_YCbCr ||
      heif_image_get_chroma_format(image) != heif_chroma_420) {
    return failure(heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
                   "The kept HEVC encoder takes Y'CbCr 4:2:0 pictures");
  }
  const int depth = heif_image_get_bits_per_pixel_range(image, heif_channel_Y);
  const x265_api* api = x265_api_get(depth);
  if (api == nullptr) {
    return failure(heif_error_Encoder_plugin_error, heif_suberror_Unsupported_bit_depth,
                   "x265 has no encoder of this bit depth");
  }
  const int width = heif_image_get_width(image, heif_channel_Y);
  const int height = heif_image_get_height(image, heif_channel_Y);
  x265_param* param = nullptr;
  if (auto error = makeParameters(api, encoder->settings, image, inputClass, param); error.code != heif_error_Ok)
    return error;
  struct FreeParam {
    const x265_api* api;
    x265_param* param;
    ~FreeParam() { api->param_free(param); }
  } freeParam{api, param};
  // A fresh encoder's rate control gives its first picture the quantizer
  // of the whole part of its rate factor less the I-picture offset, and any
  // later one a quantizer of the complexity of the pictures before. Without
  // compression of the complexity, and that quantizer as the rate factor,
  // every picture gets the first's.
  const bool keepable = static_cast<std::int64_t>(width) * height < kKeptEncoderMaximumPixels &&
                        param->rc.rateControlMode == X265_RC_CRF && param->keyframeMax == 1 && !param->bLossless &&
                        paddedWholly(param->sourceWidth, param->minCUSize) &&
                        paddedWholly(param->sourceHeight, param->minCUSize);
  if (keepable) {
    param->rc.qCompress = 1.0;
    param->rc.rfConstant = std::floor(param->rc.rfConstant) - 6.0 * std::log2(std::fabs(param->rc.ipFactor));
  }
  if (auto error = heif_image_extend_padding_to_size(const_cast<heif_image*>(image), param->sourceWidth,
                                                     param->sourceHeight);
      error.code != heif_error_Ok) {
    return error;
  }
  const heif_error codingFailed =
      failure(heif_error_Encoder_plugin_error, heif_suberror_Unspecified, "x265 failed to encode the picture");
  const std::string key = keyOf(*param, encoder->settings, image, inputClass);
  if (std::optional<OpenEncoder> kept = keepable ? pool().take(key) : std::nullopt) {
    const Coded coded = code(*kept, param, image, *encoder);
    if (coded == Coded::failed) {
      kept->close();
      encoder->clear();
      return codingFailed;
    }
    pool().giveBack(*kept);
    if (coded == Coded::asPictureZero) return ok();
    // A header whose flag cannot be set in place: the picture is coded
    // again by a fresh encoder, as its first.
    pool().recoded();
  }
  OpenEncoder opened;
  opened.key = key;
  opened.keepable = keepable;
  if (auto error = open(api, param, opened); error.code != heif_error_Ok) {
    encoder->clear();
    return error;
  }
  if (code(opened, param, image, *encoder) == Coded::failed) {
    opened.close();
    encoder->clear();
    return codingFailed;
  }
  pool().giveBack(opened);
  return ok();
}

heif_error compressedData(void* raw, std::uint8_t** data, int* size, heif_encoded_data_type*) {
  auto* encoder = static_cast<Encoder*>(raw);
  *data = nullptr;
  *size = 0;
  if (encoder->next < encoder->units.size()) {
    const auto [at, length] = encoder->units[encoder->next++];
    *data = encoder->bytes.data() + at;
    *size = static_cast<int>(length);
  }
  return ok();
}

const heif_encoder_plugin kPlugin{
    .plugin_api_version = 2,
    .compression_format = heif_compression_HEVC,
    .id_name = kEncoderName,
    // Never libheif's choice for HEVC: asked for by its name only.
    .priority = 0,
    .supports_lossy_compression = 1,
    .supports_lossless_compression = 0,
    .get_plugin_name = pluginName,
    .init_plugin = nullptr,
    .cleanup_plugin = nullptr,
    .new_encoder = newEncoder,
    .free_encoder = freeEncoder,
    .set_parameter_quality = setQuality,
    .get_parameter_quality = getQuality,
    .set_parameter_lossless = setLossless,
    .get_parameter_lossless = getLossless,
    .set_parameter_logging_level = setLoggingLevel,
    .get_parameter_logging_level = getLoggingLevel,
    .list_parameters = listParameters,
    .set_parameter_integer = setInteger,
    .get_parameter_integer = getInteger,
    .set_parameter_boolean = setBoolean,
    .get_parameter_boolean = getBoolean,
    .set_parameter_string = setString,
    .get_parameter_string = getString,
    .query_input_colorspace = queryColorspace,
    .encode_image = encodeImage,
    .get_compressed_data = compressedData,
    .query_input_colorspace2 = queryColorspace2,
    .query_encoded_size = nullptr,
};

// libheif's list of encoders is read without a lock: the encoder joins it
// while the program starts, before any thread could read it.
const bool registered = heif_register_encoder_plugin(&kPlugin).code == heif_error_Ok;

}  // namespace

heif_error getKeptHEVCEncoder(heif_context* context, heif_encoder** encoder) {
  const heif_encoder_descriptor* descriptor = nullptr;
  if (!registered || heif_get_encoder_descriptors(heif_compression_HEVC, kEncoderName, &descriptor, 1) < 1)
    return failure(heif_error_Unsupported_filetype, heif_suberror_Unsupported_codec, "No kept HEVC encoder");
  return heif_context_get_encoder(context, descriptor, encoder);
}

bool hevcPadsSideWholly(int side, int leastBlock) { return paddedWholly(roundedSize(side), leastBlock); }

bool isHEVCEncoderThreadRefusal(const heif_error& error) {
  // libheif hands the encoder's message on after words of its own.
  return error.code == heif_error_Encoder_plugin_error && error.message != nullptr &&
         std::strstr(error.message, kThreadsRefused) != nullptr;
}

KeptHEVCEncoderCounts keptHEVCEncoderCounts() { return pool().counts(); }

void closeIdleHEVCEncoders() { pool().closeIdle(); }

}  // namespace pelora
