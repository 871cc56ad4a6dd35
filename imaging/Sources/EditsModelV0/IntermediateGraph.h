// The version-0 tool graph: nodes in their stored order, each carrying a
// tool with its settings, and the ten tool records down to their leaves.
// Distinct from the current look graph of the same name
// (pelora::IntermediateGraph): the upgrade converts one into the other.
//
// Every tool record is a container {"values", "branch"} (the grain puts
// "seed" in front); inside a node it stands as {"<tool>": {"_0": <record>}}.
// Leaves are {"amount", "branch"} unless said otherwise. The static defaults
// are the settings earlier releases started a tool from; nothing reads them
// and decoding never falls back on them.
#pragma once

#include <variant>
#include <vector>

#include "Coding/UUID.h"
#include "EditsModelV0/DocumentShapes.h"

namespace pelora::v0 {

// The ten tool records, declared outside the graph (which names them
// IntermediateGraph::Border and so on) so that the tool variant can be built
// while the graph is still being declared.
namespace graph {

// The vignette's two mode records, outside the vignette (which names them
// LensMode and PrintMode) so that the mode's variant can be built while the
// vignette is still being declared. Each puts its own flag first:
// {"branch", leaf}.
struct VignetteLensMode {
  struct AspectRatio : AmountRecord<AspectRatio> {};
  bool branch = true;
  AspectRatio aspectRatio;
  PELORA_RECORD(VignetteLensMode, branch, aspectRatio)
  PELORA_PAYLOAD_CASE("lens")
  // Aspect ratio 0.5.
  static const VignetteLensMode& defaultValue();
};

struct VignettePrintMode {
  struct CornerRadius : AmountRecord<CornerRadius> {};
  bool branch = true;
  CornerRadius cornerRadius;
  PELORA_RECORD(VignettePrintMode, branch, cornerRadius)
  PELORA_PAYLOAD_CASE("print")
  // Corner radius 0.25.
  static const VignettePrintMode& defaultValue();
};

struct Border {
  struct Exposure : AmountRecord<Exposure> {};
  struct Temperature : AmountRecord<Temperature> {};
  struct Tint : AmountRecord<Tint> {};
  struct Blur : AmountRecord<Blur> {};
  struct Thickness : AmountRecord<Thickness> {};
  struct Radius : AmountRecord<Radius> {};
  struct AspectRatio : AmountRecord<AspectRatio> {};
  struct Values {
    Exposure exposure;
    Temperature temperature;
    Tint tint;
    Blur blur;
    Thickness thickness;
    Radius radius;
    AspectRatio aspectRatio;
    PELORA_RECORD(Values, exposure, temperature, tint, blur, thickness, radius, aspectRatio)
  };
  PELORA_V0_CONTAINER(Border)
  PELORA_PAYLOAD_CASE("border")
  // Thickness 0.2, radius 0.125, aspect ratio 1.33, the rest 0.
  static const Border& defaultValue();
};

struct Denoise {
  struct BlurRadius : AmountRecord<BlurRadius> {};
  struct LumContribution : AmountRecord<LumContribution> {};
  struct ChromContribution : AmountRecord<ChromContribution> {};
  struct Values {
    BlurRadius blurRadius;
    LumContribution lumContribution;
    ChromContribution chromContribution;
    PELORA_RECORD(Values, blurRadius, lumContribution, chromContribution)
  };
  PELORA_V0_CONTAINER(Denoise)
  PELORA_PAYLOAD_CASE("denoise")
  // Blur radius 0, luminance 0.25, chrominance 1.0.
  static const Denoise& defaultValue();
};

struct Diffusion {
  struct Amount : AmountRecord<Amount> {};
  struct Radius : AmountRecord<Radius> {};
  struct Red : AmountRecord<Red> {};
  struct Green : AmountRecord<Green> {};
  struct Blue : AmountRecord<Blue> {};
  // The first field is itself called `amount`: its number sits at
  // values.amount.amount.
  struct Values {
    Amount amount;
    Radius radius;
    Red red;
    Green green;
    Blue blue;
    PELORA_RECORD(Values, amount, radius, red, green, blue)
  };
  PELORA_V0_CONTAINER(Diffusion)
  PELORA_PAYLOAD_CASE("diffusion")
  // Amount 0, radius 1.0, red 0.94, green 1.0, blue 1.26.
  static const Diffusion& defaultValue();
};

struct FilmResponse {
  PELORA_V0_OPTION_ENUM(BaseCurveOption, linear, cinemaNegative, classicPrintV1, classicPrintV2, classicPrintV3,
                        classicPrintV4, classicPrintV5, classicReversal, cprint, cristal, instantFilm, nippon,
                        strongBW)
  struct BaseCurve : OptionRecord<BaseCurve, BaseCurveOption> {};
  struct BaseCurveMix : AmountRecord<BaseCurveMix> {};
  struct Contrast : AmountRecord<Contrast> {};
  struct DisplayBlackTarget : AmountRecord<DisplayBlackTarget> {};
  struct DisplayWhiteTarget : AmountRecord<DisplayWhiteTarget> {};
  struct HighMix : AmountRecord<HighMix> {};
  struct Saturation : AmountRecord<Saturation> {};
  struct ShadowMix : AmountRecord<ShadowMix> {};
  struct Temperature : AmountRecord<Temperature> {};
  struct TemperatureSkew : AmountRecord<TemperatureSkew> {};
  struct Tint : AmountRecord<Tint> {};
  struct TintSkew : AmountRecord<TintSkew> {};
  struct Values {
    BaseCurve baseCurve;
    BaseCurveMix baseCurveMix;
    Contrast contrast;
    DisplayBlackTarget displayBlackTarget;
    DisplayWhiteTarget displayWhiteTarget;
    HighMix highMix;
    Saturation saturation;
    ShadowMix shadowMix;
    Temperature temperature;
    TemperatureSkew temperatureSkew;
    Tint tint;
    TintSkew tintSkew;
    PELORA_RECORD(Values, baseCurve, baseCurveMix, contrast, displayBlackTarget, displayWhiteTarget, highMix,
                  saturation, shadowMix, temperature, temperatureSkew, tint, tintSkew)
  };
  PELORA_V0_CONTAINER(FilmResponse)
  PELORA_PAYLOAD_CASE("filmResponse")
  // The linear curve; mixes, white target and saturation 1.0, the rest 0.
  static const FilmResponse& defaultValue();
};

struct Grading {
  struct ContrastAmount : AmountRecord<ContrastAmount> {};
  struct ContrastPivot : AmountRecord<ContrastPivot> {};
  struct Shadow : AmountRecord<Shadow> {};
  struct Highlight : AmountRecord<Highlight> {};
  struct Gain : AmountRecord<Gain> {};
  struct Lift : AmountRecord<Lift> {};
  struct Offset : AmountRecord<Offset> {};
  struct Power : AmountRecord<Power> {};
  struct Saturation : AmountRecord<Saturation> {};
  struct Values {
    ContrastAmount contrastAmount;
    ContrastPivot contrastPivot;
    Shadow shadow;
    Highlight highlight;
    Gain gain;
    Lift lift;
    Offset offset;
    Power power;
    Saturation saturation;
    PELORA_RECORD(Values, contrastAmount, contrastPivot, shadow, highlight, gain, lift, offset, power, saturation)
  };
  PELORA_V0_CONTAINER(Grading)
  PELORA_PAYLOAD_CASE("grading")
  // Contrast amount, gain, power and saturation 1.0, the rest 0.
  static const Grading& defaultValue();
};

// {"seed", "values", "branch"}: the seed is a plain number, copied by the
// upgrade unchanged.
struct Grain {
  struct AutoSoften : OnOffRecord<AutoSoften> {};
  struct Blur : AmountRecord<Blur> {};
  struct ColorGrain : OnOffRecord<ColorGrain> {};
  // {"base", "red", "green", "blue"}, without a flag of its own.
  struct Gain {
    struct Base : AmountRecord<Base> {};
    struct Red : AmountRecord<Red> {};
    struct Green : AmountRecord<Green> {};
    struct Blue : AmountRecord<Blue> {};
    Base base;
    Red red;
    Green green;
    Blue blue;
    PELORA_RECORD(Gain, base, red, green, blue)
  };
  struct Size : AmountRecord<Size> {};
  struct TonalBias : AmountRecord<TonalBias> {};
  struct Values {
    AutoSoften autoSoften;
    Blur blur;
    ColorGrain colorGrain;
    Gain gain;
    Size size;
    TonalBias tonalBias;
    PELORA_RECORD(Values, autoSoften, blur, colorGrain, gain, size, tonalBias)
  };
  double seed = 0;
  Values values;
  bool branch = true;
  PELORA_RECORD(Grain, seed, values, branch)
  PELORA_PAYLOAD_CASE("grain")
  // Seed 0, auto soften on, blur 0.5, colour grain off, gains 1.0, size
  // and tonal bias 0.
  static const Grain& defaultValue();
};

// The hue curves: a base saturation and, for seven colours, hue,
// saturation and luminance (one `Sat` type serves both).
struct HueVs {
  struct Hue : AmountRecord<Hue> {};
  struct Sat : AmountRecord<Sat> {};
  struct Lum : AmountRecord<Lum> {};
  struct Dim {
    Hue hue;
    Sat sat;
    Lum lum;
    PELORA_RECORD(Dim, hue, sat, lum)
  };
  struct Values {
    Sat baseSat;
    Dim red;
    Dim skin;
    Dim yellow;
    Dim green;
    Dim cyan;
    Dim blue;
    Dim magenta;
    PELORA_RECORD(Values, baseSat, red, skin, yellow, green, cyan, blue, magenta)
  };
  PELORA_V0_CONTAINER(HueVs)
  PELORA_PAYLOAD_CASE("hueVs")
  // Saturations 1.0, hues and luminances 0.
  static const HueVs& defaultValue();
};

struct Halation {
  struct Amount : AmountRecord<Amount> {};
  struct Size : AmountRecord<Size> {};
  struct Red : AmountRecord<Red> {};
  struct Green : AmountRecord<Green> {};
  struct Blue : AmountRecord<Blue> {};
  struct Values {
    Amount amount;
    Size size;
    Red red;
    Green green;
    Blue blue;
    PELORA_RECORD(Values, amount, size, red, green, blue)
  };
  PELORA_V0_CONTAINER(Halation)
  PELORA_PAYLOAD_CASE("halation")
  // Amount 0, size 1.0, red 1.0, green 0.282, blue 0.166.
  static const Halation& defaultValue();
};

struct Sharpen {
  struct Amount : AmountRecord<Amount> {};
  struct Size : AmountRecord<Size> {};
  struct Power : AmountRecord<Power> {};
  struct Offset : AmountRecord<Offset> {};
  struct Values {
    Amount amount;
    Size size;
    Power power;
    Offset offset;
    PELORA_RECORD(Values, amount, size, power, offset)
  };
  PELORA_V0_CONTAINER(Sharpen)
  PELORA_PAYLOAD_CASE("sharpen")
  // Amount 0, size 0.1, power 0, offset 0.5.
  static const Sharpen& defaultValue();
};

struct Vignette {
  struct Exposure : AmountRecord<Exposure> {};
  struct Size : AmountRecord<Size> {};
  struct Softness : AmountRecord<Softness> {};
  struct Temperature : AmountRecord<Temperature> {};
  struct Tint : AmountRecord<Tint> {};
  using LensMode = VignetteLensMode;
  using PrintMode = VignettePrintMode;
  // {"lens" | "print": {"_0": <mode record>}}
  using Mode = std::variant<LensMode, PrintMode>;
  struct Values {
    Exposure exposure;
    Mode mode;
    Size size;
    Softness softness;
    Temperature temperature;
    Tint tint;
    PELORA_RECORD(Values, exposure, mode, size, softness, temperature, tint)
  };
  PELORA_V0_CONTAINER(Vignette)
  PELORA_PAYLOAD_CASE("vignette")
  // Exposure 0, the lens mode's default, size 1.0, softness 0.5,
  // temperature and tint 0.
  static const Vignette& defaultValue();
};

}  // namespace graph

struct IntermediateGraph {
  using Border = graph::Border;
  using Denoise = graph::Denoise;
  using Diffusion = graph::Diffusion;
  using FilmResponse = graph::FilmResponse;
  using Grading = graph::Grading;
  using Grain = graph::Grain;
  using HueVs = graph::HueVs;
  using Halation = graph::Halation;
  using Sharpen = graph::Sharpen;
  using Vignette = graph::Vignette;

  // A node's tool with its settings; hashing feeds the case index first.
  // The order is the stored one: `hueVs` before `halation`.
  using Tool = std::variant<Border, Denoise, Diffusion, FilmResponse, Grading, Grain, HueVs, Halation, Sharpen, Vignette>;

  // {"id", "name", "defaultName", "tool", "defaultToolState"}. The upgrade
  // reads `id`, `name` and `tool`; the second name and tool were stored
  // beside them and may differ, even in kind. Nothing makes ids distinct.
  struct Node {
    UUID id;
    Text name;
    Text defaultName;
    Tool tool;
    Tool defaultToolState;
    PELORA_RECORD(Node, id, name, defaultName, tool, defaultToolState)
  };

  std::vector<Node> nodes;  // in stored order; may be empty
  PELORA_RECORD(IntermediateGraph, nodes)
};

}  // namespace pelora::v0

namespace pelora {
PELORA_V0_CODED_OUT_OF_LINE(v0::IntermediateGraph)
}  // namespace pelora
