// The switches of the three lens-correction sources: DNG opcode lists, the
// camera maker's embedded data and the Lensfun database. Which source applies
// is chosen separately by the edit's lens-correction type.
#pragma once

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

struct DNGCorrections {
  PELORA_SWITCH_SETTING(Stage2, true);

  Control<Stage2> stage2;

  PELORA_RECORD(DNGCorrections, stage2)
  PELORA_SHARED_DEFAULT(DNGCorrections, DNGCorrections{})
};

struct EmbeddedCorrections {
  PELORA_SWITCH_SETTING(Distortion, true);
  PELORA_SWITCH_SETTING(Vignette, true);

  Control<Distortion> distortion;
  Control<Vignette> vignette;

  PELORA_RECORD(EmbeddedCorrections, distortion, vignette)
  PELORA_SHARED_DEFAULT(EmbeddedCorrections, EmbeddedCorrections{})
};

// The same shape as EmbeddedCorrections, but a type of its own.
struct LensfunCorrections {
  PELORA_SWITCH_SETTING(Distortion, true);
  PELORA_SWITCH_SETTING(Vignette, true);

  Control<Distortion> distortion;
  Control<Vignette> vignette;

  PELORA_RECORD(LensfunCorrections, distortion, vignette)
  PELORA_SHARED_DEFAULT(LensfunCorrections, LensfunCorrections{})
};

PELORA_CODED_ONCE(DNGCorrections)
PELORA_CODED_ONCE(EmbeddedCorrections)
PELORA_CODED_ONCE(LensfunCorrections)

}  // namespace pelora
