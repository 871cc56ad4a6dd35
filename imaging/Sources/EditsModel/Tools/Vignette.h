// The vignette tool: exposure, colour shift, size, softness and a shape mode,
// either a lens (circular, with an aspect ratio) or a print (a rounded
// rectangle following the image, with a corner radius).
#pragma once

#include <array>
#include <variant>

#include "Coding/SharedDefault.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {

// The mode records live outside Vignette (as Vignette::LensMode, ::PrintMode
// and ::Mode) so that the mode's variant can be built while Vignette is
// still being declared.
struct VignetteLensMode {
  PELORA_AMOUNT_SETTING(AspectRatio, 0.5, 0.0, 1.0);
  Control<AspectRatio> aspectRatio;
  PELORA_RECORD(VignetteLensMode, aspectRatio)
  PELORA_SHARED_DEFAULT(VignetteLensMode, VignetteLensMode{})
  PELORA_PAYLOAD_CASE("lens")
};

struct VignettePrintMode {
  PELORA_AMOUNT_SETTING(CornerRadius, 0.25, 0.0, 0.5);
  Control<CornerRadius> cornerRadius;
  PELORA_RECORD(VignettePrintMode, cornerRadius)
  PELORA_SHARED_DEFAULT(VignettePrintMode, VignettePrintMode{})
  PELORA_PAYLOAD_CASE("print")
};

// {"lens": {"_0": …}} or {"print": {"_0": …}}; hashing feeds the case
// (lens 0, print 1), then the payload.
struct VignetteMode {
  enum class Case { lens, print };
  static constexpr std::array<Case, 2> allCases{Case::lens, Case::print};

  std::variant<VignetteLensMode, VignettePrintMode> value;

  static VignetteMode lens(VignetteLensMode mode = VignetteLensMode::defaultValue()) { return VignetteMode{mode}; }
  static VignetteMode print(VignettePrintMode mode = VignettePrintMode::defaultValue()) { return VignetteMode{mode}; }
  const VignetteLensMode* asLens() const { return std::get_if<VignetteLensMode>(&value); }
  const VignettePrintMode* asPrint() const { return std::get_if<VignettePrintMode>(&value); }
  VignetteLensMode* asLens() { return std::get_if<VignetteLensMode>(&value); }
  VignettePrintMode* asPrint() { return std::get_if<VignettePrintMode>(&value); }
  Case currentCase() const { return static_cast<Case>(value.index()); }
  // The given case holding its payload's default (what picking a mode in
  // the editor does: nothing of the previous mode carries over).
  static VignetteMode defaultOf(Case kind) { return kind == Case::lens ? lens() : print(); }

  PELORA_SINGLE_VALUE(VignetteMode, value)
  PELORA_SHARED_DEFAULT(VignetteMode, VignetteMode{})
};


struct Vignette {
  PELORA_AMOUNT_SETTING(Exposure, 0.0, -3.0, 3.0);
  PELORA_AMOUNT_SETTING(Size, 1.0, 0.0, 2.0);
  PELORA_AMOUNT_SETTING(Softness, 0.5, 0.0, 1.0);
  PELORA_AMOUNT_SETTING(Temperature, 0.0, -1.0, 1.0);
  PELORA_AMOUNT_SETTING(Tint, 0.0, -1.0, 1.0);

  using LensMode = VignetteLensMode;
  using PrintMode = VignettePrintMode;
  using Mode = VignetteMode;

  Control<Exposure> exposure;
  Control<Mode> mode;
  Control<Size> size;
  Control<Softness> softness;
  Control<Temperature> temperature;
  Control<Tint> tint;

  PELORA_RECORD(Vignette, exposure, mode, size, softness, temperature, tint)
  PELORA_SHARED_DEFAULT(Vignette, Vignette{})
  PELORA_PAYLOAD_CASE("vignette")
};

PELORA_CODED_ONCE(Vignette)

}  // namespace pelora
