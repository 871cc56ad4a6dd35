#include "ImageEngine/KeptHEVCEncoders.h"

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

// An x265 encoder with what it was opened for.
struct OpenEncoder {
  const x265_api* api = nullptr;
  x265_encoder* encoder = nullptr;
  std::string key;
  bool keepable = false;

  void close() {
    if (encoder) api->encoder_close(encoder);
    encoder = nullptr;
  }
};

// The idle encoders, oldest first, and their closing: each lives
// kIdleEncoderLifetime past its last picture, on a kept thread that waits
// for the oldest to expire and ends once none is idle.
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
    // Without a thread to close them later, none is kept.
    if (startCloser && !closer().run([this] { closeAsTheyExpire(); })) {
      {
        const std::lock_guard lock(mutex_);
        closerRunning_ = false;
      }
      closeIdle();
    }
  }

  void closeIdle() {
    std::deque<Idle> closing;
    {
      const std::lock_guard lock(mutex_);
      closing.swap(idle_);
    }
    for (auto& idle : closing) idle.encoder.close();
    expired_.notify_all();
  }

  KeptHEVCEncoderCounts counts() const {
    const std::lock_guard lock(mutex_);
    return {.opened = opened_, .reused = reused_, .idle = static_cast<int>(idle_.size())};
  }

 private:
  struct Idle {
    OpenEncoder encoder;
    std::chrono::steady_clock::time_point until;
  };

  static KeptThreads& closer() {
    static auto* const threads = new KeptThreads({.maximumThreads = 1});
    return *threads;
  }

  void closeAsTheyExpire() {
    std::unique_lock lock(mutex_);
    while (!idle_.empty()) {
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
  bool closerRunning_ = false;
};

// Never destroyed: encoders may still be closed while the statics go.
Pool& pool() {
  static auto* const instance = new Pool;
  return *instance;
}

struct Encoder {
  Settings settings;
  std::optional<OpenEncoder> current;
  x265_nal* nals = nullptr;
  std::uint32_t count = 0;
  std::uint32_t next = 0;
};

// libheif's rounding of the coded size: even, and 64 at the least.
int roundedSize(int size) {
  size = (size + 1) & ~1;
  return std::max(size, 64);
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
  const char* profile = depth == 8 ? "mainstillpicture" : depth == 10 ? "main10-intra" : depth == 12 ? "main12-intra" : nullptr;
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

// What an encoder is opened for: the picture's depth and coded size, the
// settings, the colour the picture names, and the opening thread's
// niceness, which its threads keep.
std::string keyOf(const x265_param& param, const Settings& settings, const heif_image* image,
                  heif_image_input_class inputClass) {
  std::string key = std::to_string(param.internalBitDepth) + " " + std::to_string(param.sourceWidth) + "x" +
                    std::to_string(param.sourceHeight) + " " + settings.preset + " " + settings.tune + " " +
                    std::to_string(static_cast<int>(inputClass));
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
  pool().opened();
  return ok();
}

const char* pluginName() { return "x265 HEVC encoder, kept between pictures"; }

heif_error newEncoder(void** encoder) {
  *encoder = new Encoder;
  return ok();
}

void freeEncoder(void* raw) {
  auto* encoder = static_cast<Encoder*>(raw);
  // A picture whose data libheif did not take to its end: the encoder is in
  // the middle of it, and is kept for no other.
  if (encoder->current) encoder->current->close();
  delete encoder;
}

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

heif_error encodeImage(void* raw, const heif_image* image, heif_image_input_class inputClass) {
  auto* encoder = static_cast<Encoder*>(raw);
  if (encoder->current) {
    encoder->current->close();
    encoder->current.reset();
  }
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
                        param->rc.rateControlMode == X265_RC_CRF && param->keyframeMax == 1 && !param->bLossless;
  if (keepable) {
    param->rc.qCompress = 1.0;
    param->rc.rfConstant = std::floor(param->rc.rfConstant) - 6.0 * std::log2(std::fabs(param->rc.ipFactor));
  }
  if (auto error = heif_image_extend_padding_to_size(const_cast<heif_image*>(image), param->sourceWidth,
                                                     param->sourceHeight);
      error.code != heif_error_Ok) {
    return error;
  }
  const std::string key = keyOf(*param, encoder->settings, image, inputClass);
  std::optional<OpenEncoder> taken = keepable ? pool().take(key) : std::nullopt;
  if (!taken) {
    OpenEncoder opened{.key = key, .keepable = keepable};
    if (auto error = open(api, param, opened); error.code != heif_error_Ok) return error;
    taken = opened;
  }
  x265_picture* picture = api->picture_alloc();
  api->picture_init(param, picture);
  picture->planes[0] = const_cast<std::uint8_t*>(heif_image_get_plane_readonly(image, heif_channel_Y, &picture->stride[0]));
  picture->planes[1] = const_cast<std::uint8_t*>(heif_image_get_plane_readonly(image, heif_channel_Cb, &picture->stride[1]));
  picture->planes[2] = const_cast<std::uint8_t*>(heif_image_get_plane_readonly(image, heif_channel_Cr, &picture->stride[2]));
  picture->bitDepth = depth;
  const int encoded = api->encoder_encode(taken->encoder, &encoder->nals, &encoder->count, picture, nullptr);
  api->picture_free(picture);
  if (encoded < 0) {
    taken->close();
    return failure(heif_error_Encoder_plugin_error, heif_suberror_Unspecified, "x265 failed to encode the picture");
  }
  encoder->current = taken;
  encoder->next = 0;
  return ok();
}

heif_error compressedData(void* raw, std::uint8_t** data, int* size, heif_encoded_data_type*) {
  auto* encoder = static_cast<Encoder*>(raw);
  *data = nullptr;
  *size = 0;
  if (!encoder->current) return ok();
  OpenEncoder& current = *encoder->current;
  for (;;) {
    while (encoder->next < encoder->count) {
      const x265_nal& nal = encoder->nals[encoder->next++];
      std::uint8_t* bytes = nal.payload;
      int length = static_cast<int>(nal.sizeBytes);
      // Past the start code.
      while (length > 0 && *bytes == 0) {
        ++bytes;
        --length;
      }
      ++bytes;
      --length;
      // The user data SEI says nothing of the picture.
      if (length >= 3 && bytes[0] == 0x4e && bytes[2] == 5) continue;
      *data = bytes;
      *size = length;
      return ok();
    }
    encoder->next = 0;
    const int flushed = current.api->encoder_encode(current.encoder, &encoder->nals, &encoder->count, nullptr, nullptr);
    if (flushed > 0) continue;
    // The picture is out: the encoder waits for the next.
    if (flushed == 0) {
      pool().giveBack(current);
    } else {
      current.close();
    }
    encoder->current.reset();
    encoder->count = 0;
    return ok();
  }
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

bool isHEVCEncoderThreadRefusal(const heif_error& error) {
  // libheif hands the encoder's message on after words of its own.
  return error.code == heif_error_Encoder_plugin_error && error.message != nullptr &&
         std::strstr(error.message, kThreadsRefused) != nullptr;
}

KeptHEVCEncoderCounts keptHEVCEncoderCounts() { return pool().counts(); }

void closeIdleHEVCEncoders() { pool().closeIdle(); }

}  // namespace pelora
