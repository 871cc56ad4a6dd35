// Image formation through a colour lookup table: which cube, how the
// scene-linear image is prepared for the cube's input (its colour space, gamut
// mapping on the way in, the log curve or "shaper" that encodes it), and the
// display colour space of the cube's output. `undefined` leaves a stage
// unconfigured.
#pragma once

#include <optional>

#include "Coding/SharedDefault.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct FormationUsingLUT {
  PELORA_OPTION_ENUM(InputColorSpaceOption, (undefined, "None"), (acesAP1, "ACES (API)"),
                     (arriWideGamut3, "ARRI Wide Gamut 3"), (arriWideGamut4, "ARRI Wide Gamut 4"),
                     (canonCinemaGamut, "Canon Cinema Gamut"), (davinciWideGamut, "DaVinci Wide Gamut"),
                     (fgamutc, "Fujifilm F-Gamut C"), (rec2020, "Rec.2020"), (redWideGamutRGB, "REDWideGamutRGB"),
                     (panasonicVGamut, "Panasonic V-Gamut"), (sonyGamut3, "Sony S-Gamut3"),
                     (sonyGamut3cine, "Sony S-Gamut3.Cine"))
  PELORA_OPTION_ENUM(InputShaperOption, (undefined, "None"), (acescct, "ACEScct"), (applelog, "Apple Log"),
                     (arriLogC3, "ARRI LogC3"), (arriLogC4, "ARRI LogC4"), (clog2, "Canon Log 2"),
                     (davinciIntermediate, "DaVinci Intermediate"), (flog, "Fujifilm F-Log"),
                     (flog2, "Fujifilm F-Log2"), (panasonicVlog, "Panasonic V-Log"), (redlog3g10, "RED Log3G10"),
                     (slog3, "Sony S-Log3"))
  PELORA_OPTION_ENUM(OutputColorSpaceOption, (undefined, "None"), (appleP3D65, "Apple P3-D65"), (bt1886, "BT 1886"),
                     (displaySRGB, "Display sRGB"), (picewiseSRGB, "Piecewise sRGB"),
                     (power22P3D65, "Power 2.2 P3-D65"), (rec709A, "Rec.709A"))

  // The cube to apply; none by default. JSON: {"source": …}, the key left
  // out when there is no source.
  struct ColorCube {
    std::optional<ColorCubeSource> source;
    PELORA_RECORD(ColorCube, source)
    PELORA_SHARED_DEFAULT(ColorCube, ColorCube{})
  };
  PELORA_SWITCH_SETTING(InputGamutMapping, true);
  PELORA_CHOICE_SETTING(InputShaper, InputShaperOption, undefined);
  PELORA_CHOICE_SETTING(InputColorSpace, InputColorSpaceOption, undefined);
  PELORA_CHOICE_SETTING(OutputColorSpace, OutputColorSpaceOption, undefined);

  Control<ColorCube> colorCube;
  Control<InputGamutMapping> inputGamutMapping;
  Control<InputShaper> inputShaper;
  Control<InputColorSpace> inputColorSpace;
  Control<OutputColorSpace> outputColorSpace;

  // Copying, moving and destroying the settings runs the cube source's
  // variant machinery: defined once, in the module's source.
  FormationUsingLUT();
  FormationUsingLUT(const FormationUsingLUT&);
  FormationUsingLUT(FormationUsingLUT&&) noexcept;
  FormationUsingLUT& operator=(const FormationUsingLUT&);
  FormationUsingLUT& operator=(FormationUsingLUT&&) noexcept;
  ~FormationUsingLUT();

  PELORA_RECORD(FormationUsingLUT, colorCube, inputGamutMapping, inputShaper, inputColorSpace, outputColorSpace)
  PELORA_SHARED_DEFAULT(FormationUsingLUT, FormationUsingLUT{})
  PELORA_MODIFIABLE_AGAINST_DEFAULT(FormationUsingLUT)
};

PELORA_CODED_ONCE(FormationUsingLUT)

}  // namespace pelora
