// The version-0 settings of both image formations, kept side by side in
// `PipelineFormationsDocument` whichever one an edit or look selects: the
// 2499 formation (`FormationUsing2499Document`: attenuation, base and
// highlights colour groups, density, the drt2499 stage, saturation) and the
// lookup-table formation (`FormationUsingLUTDocument`: the colour cube, gamut
// mapping, input shaper, input and output colour spaces).
#pragma once

#include <optional>
#include <variant>

#include "ColorCubeSource/ColorCubeSource.h"
#include "EditsModelV0/DocumentShapes.h"

namespace pelora::v0 {

// A group of three channel amounts {"red", "green", "blue"} without a flag
// of its own; each group's channels are types of their own
// (`Attenuation::Red` is not `Base::Red`). `Component` names one channel
// with its record: {"green": {"_0": {"amount": 0.5, "branch": true}}}.
template <class Self>
struct ColorGroup {
  struct Red : AmountRecord<Red> {
    PELORA_PAYLOAD_CASE("red")
  };
  struct Green : AmountRecord<Green> {
    PELORA_PAYLOAD_CASE("green")
  };
  struct Blue : AmountRecord<Blue> {
    PELORA_PAYLOAD_CASE("blue")
  };
  using Component = std::variant<Red, Green, Blue>;

  Red red;
  Green green;
  Blue blue;
  PELORA_RECORD(ColorGroup, red, green, blue)
};

struct FormationUsing2499Document {
  struct Attenuation : ColorGroup<Attenuation> {};
  struct Base : ColorGroup<Base> {};
  struct Highlights : ColorGroup<Highlights> {};
  struct Density : AmountRecord<Density> {};
  struct DRT2499 : OnOffRecord<DRT2499> {};
  struct Saturation : AmountRecord<Saturation> {};

  struct Values {
    Attenuation attenuation;
    Base base;
    Density density;
    DRT2499 drt2499;
    Highlights highlights;
    Saturation saturation;
    PELORA_RECORD(Values, attenuation, base, density, drt2499, highlights, saturation)
  };

  PELORA_V0_CONTAINER(FormationUsing2499Document)
  PELORA_PAYLOAD_CASE("using2499")
};

struct FormationUsingLUTDocument {
  PELORA_V0_OPTION_ENUM(InputShaperOption, undefined, acescct, applelog, arriLogC3, arriLogC4, clog2,
                        davinciIntermediate, flog, flog2, panasonicVlog, redlog3g10, slog3)
  // In this order; the current model lists "rec2020" and "redWideGamutRGB"
  // before "panasonicVGamut".
  PELORA_V0_OPTION_ENUM(InputColorSpaceOption, undefined, acesAP1, arriWideGamut3, arriWideGamut4, canonCinemaGamut,
                        davinciWideGamut, fgamutc, panasonicVGamut, rec2020, redWideGamutRGB, sonyGamut3,
                        sonyGamut3cine)
  // "picewiseSRGB" is the stored spelling.
  PELORA_V0_OPTION_ENUM(OutputColorSpaceOption, undefined, appleP3D65, bt1886, displaySRGB, picewiseSRGB,
                        power22P3D65, rec709A)

  // {"source"?, "branch"}: the cube, when one is set, in the current model's
  // form of a cube source; without one the key is left out.
  struct ColorCube {
    std::optional<ColorCubeSource> source;
    bool branch = true;
    PELORA_RECORD(ColorCube, source, branch)
  };
  struct InputGamutMapping : OnOffRecord<InputGamutMapping> {};
  struct InputShaper : OptionRecord<InputShaper, InputShaperOption> {};
  struct InputColorSpace : OptionRecord<InputColorSpace, InputColorSpaceOption> {};
  struct OutputColorSpace : OptionRecord<OutputColorSpace, OutputColorSpaceOption> {};

  struct Values {
    ColorCube colorCube;
    InputGamutMapping inputGamutMapping;
    InputShaper inputShaper;
    InputColorSpace inputColorSpace;
    OutputColorSpace outputColorSpace;
    PELORA_RECORD(Values, colorCube, inputGamutMapping, inputShaper, inputColorSpace, outputColorSpace)
  };

  PELORA_V0_CONTAINER(FormationUsingLUTDocument)
  PELORA_PAYLOAD_CASE("usingLUT")
};

// Both formations' settings, both required whichever is selected.
struct PipelineFormationsDocument {
  // One formation's settings; no document holds one.
  using Process = std::variant<FormationUsing2499Document, FormationUsingLUTDocument>;

  FormationUsing2499Document using2499;
  FormationUsingLUTDocument usingLUT;
  PELORA_RECORD(PipelineFormationsDocument, using2499, usingLUT)
};

}  // namespace pelora::v0

namespace pelora {
PELORA_V0_CODED_OUT_OF_LINE(v0::PipelineFormationsDocument)
}  // namespace pelora
