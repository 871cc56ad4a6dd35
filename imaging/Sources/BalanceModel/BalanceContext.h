// The balance context of a photo: which input decodes it (the system RAW
// decoder, LibRaw, or an image already in the display domain) together with
// the photo's as-shot temperature and tint for that input. Every balance value
// is read, written, ranged and stepped relative to a context: kelvin and the
// kelvin tint scale in the two RAW contexts, small display-domain offsets in
// the display context.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

// The kind of a context without its values. JSON and database text: its name.
enum class BalanceContextType { ciRAW, libRAW, display };
PELORA_ENUM_TEXTS(BalanceContextType, {ciRAW, "ciRAW"}, {libRAW, "libRAW"}, {display, "display"})

// The as-shot values of each context kind. JSON: {"defaultTemperature", "defaultTint"}.
// The two RAW records provide the as-shot values of a kelvin white balance,
// the display record those of a relative one.
struct CIRAWBalanceContext {
  using WhiteBalanceFamily = KWhiteBalance;
  double defaultTemperature = 0;
  double defaultTint = 0;
  PELORA_PAYLOAD_CASE("ciRAW")
  PELORA_RECORD(CIRAWBalanceContext, defaultTemperature, defaultTint)
};

struct LibRAWBalanceContext {
  using WhiteBalanceFamily = KWhiteBalance;
  double defaultTemperature = 0;
  double defaultTint = 0;
  PELORA_PAYLOAD_CASE("libRAW")
  PELORA_RECORD(LibRAWBalanceContext, defaultTemperature, defaultTint)
};

struct DisplayBalanceContext {
  using WhiteBalanceFamily = FWhiteBalance;
  double defaultTemperature = 0;
  double defaultTint = 0;
  PELORA_PAYLOAD_CASE("display")
  PELORA_RECORD(DisplayBalanceContext, defaultTemperature, defaultTint)
};

static_assert(KWhiteBalanceDefaultValues<CIRAWBalanceContext> && KWhiteBalanceDefaultValues<LibRAWBalanceContext>);
static_assert(FWhiteBalanceDefaultValues<DisplayBalanceContext>);

// No context can be made: the rendering configuration lacks the part of the
// photo's input type.
struct MissingImageRenderingConfigForInputType : std::exception {
  const char* what() const noexcept override { return "Missing image rendering config for input type"; }
};

// JSON: {"libRAW": {"_0": {"defaultTemperature": 5000, "defaultTint": 3}}}.
// Equal when of the same kind with exactly equal as-shot values; hashing
// feeds the kind, then temperature, then tint.
struct BalanceContext {
  enum class WhiteBalanceUnit { kelvin, display };

  std::variant<CIRAWBalanceContext, LibRAWBalanceContext, DisplayBalanceContext> value;

  static BalanceContext ciRAW(double defaultTemperature, double defaultTint) {
    return {CIRAWBalanceContext{defaultTemperature, defaultTint}};
  }
  static BalanceContext libRAW(double defaultTemperature, double defaultTint) {
    return {LibRAWBalanceContext{defaultTemperature, defaultTint}};
  }
  static BalanceContext display(double defaultTemperature = 0, double defaultTint = 0) {
    return {DisplayBalanceContext{defaultTemperature, defaultTint}};
  }
  // The context of a kind with the given values, unchanged; none when any of
  // the three is absent (the three columns of a stored context).
  static std::optional<BalanceContext> make(std::optional<BalanceContextType> type,
                                            std::optional<double> defaultTemperature,
                                            std::optional<double> defaultTint);

  // As-shot temperature and tint reported by each RAW decoder, when it can
  // decode the photo.
  struct AsShot {
    double defaultTemperature = 0;
    double defaultTint = 0;
  };
  // The context of a photo decoded by `inputType`: a RAW input takes the
  // as-shot values of its own decoder and throws
  // MissingImageRenderingConfigForInputType without them; the display domain
  // is always (0, 0). Values are copied unclamped.
  static BalanceContext make(const PipelineInputType& inputType, std::optional<AsShot> ciRAW,
                             std::optional<AsShot> libRAW);
  // The same from a rendering configuration whose optional `ciRAW` and
  // `libRAW` parts carry `defaultTemperature` and `defaultTint`; no other
  // part is read.
  template <class RenderingConfig>
  static BalanceContext make(const PipelineInputType& inputType, const RenderingConfig& config) {
    return make(inputType, asShotOf(config.ciRAW), asShotOf(config.libRAW));
  }

  BalanceContextType type() const { return static_cast<BalanceContextType>(value.index()); }
  double defaultTemperature() const {
    return std::visit([](const auto& c) { return c.defaultTemperature; }, value);
  }
  double defaultTint() const {
    return std::visit([](const auto& c) { return c.defaultTint; }, value);
  }
  WhiteBalanceUnit whiteBalanceUnit() const {
    return type() == BalanceContextType::display ? WhiteBalanceUnit::display : WhiteBalanceUnit::kelvin;
  }
  bool isKelvin() const { return whiteBalanceUnit() == WhiteBalanceUnit::kelvin; }

  PELORA_SINGLE_VALUE(BalanceContext, value)

 private:
  template <class Part>
  static std::optional<AsShot> asShotOf(const std::optional<Part>& part) {
    if (!part) return std::nullopt;
    return AsShot{part->defaultTemperature, part->defaultTint};
  }
};

PELORA_CODED_ONCE(BalanceContext)

}  // namespace pelora
