// How the transformers of a render are filled from the photo's edit, its
// rendering configuration and the loaded resources. Every builder takes an
// effective value of one settings record (in force when both its flags are
// on) and applies one of two rules per value:
// - control-gated: the stored value when the record is in force and the
//   value's own control is on, otherwise the control type's default;
// - record-gated: the stored value when the record is in force, whatever the
//   control's switch, otherwise the default.
// The 2499 inputs carry the fixed saturation weights 0.258, 0.652, 0.185.
#pragma once

#include "EditsModel/Edits.h"
#include "EditsModel/EffectiveValue.h"
#include "ImageRendering/RenderResources.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"
#include "PhotographyPipeline/FormationTransformers.h"
#include "PhotographyPipeline/InputTransformers.h"

namespace pelora {

inline constexpr double kDRT2499RedSaturationWeight = 0.258;
inline constexpr double kDRT2499GreenSaturationWeight = 0.652;
inline constexpr double kDRT2499BlueSaturationWeight = 0.185;

// Baseline exposure + 1 (always); exposure and saturation control-gated;
// white balance: the input's (the default one when the input is not in
// force, its own switch not consulted) resolved against the configuration's
// as-shot values, as the configuration's gains.
CIRAWInputTransformer makeCIRAWInputTransformer(const CIRAWRenderingConfig& config,
                                                const EffectiveValue<InputUsingCIRAW>& input);

// As above with LibRaw's gains; highlight mode, temperature and tint
// control-gated; the camera-to-sRGB matrix's twelve numbers as three rows of
// four in single precision.
LIBRAWInputTransformer makeLIBRAWInputTransformer(const LibRAWRenderingConfig& config,
                                                  const EffectiveValue<InputUsingLibRAW>& input);

// Exposure, temperature, tint and offset record-gated; the gamut mapper on.
DisplayDomain2499Transformer makeDisplayDomain2499Transformer(const EffectiveValue<InputUsingDisplayDomain>& input);

// Density and saturation control-gated. A base, highlights or attenuation
// channel is used only when the formation is in force, its group's switch is
// on and its own control is on; otherwise that channel's default (a channel
// switched off in the editor must not render). The transform runs when its
// control-gated switch and `isEnableSceneToIntermediate` are both on.
OpenDomain2499Transformer makeOpenDomain2499Transformer(const EffectiveValue<FormationUsing2499>& formation,
                                                        bool isEnableSceneToIntermediate);

// The cube of a formation in force (whatever its switches) looked up in the
// pack, without colour space and not extrapolated; none without a source
// (the pack is then not consulted). Colour space, gamut mapping, shaper and
// output space record-gated; `undefined` configures nothing. Throws the
// pack's MissingResourceError.
OpenDomainLUTTransformer makeOpenDomainLUTTransformer(const EffectiveValue<FormationUsingLUT>& formation,
                                                      const ResourcePack& resourcePack);

// The edit's options mapped by name onto the formation filters' cases.
std::optional<LUTInputColorSpace> lutInputColorSpace(FormationUsingLUT::InputColorSpaceOption option);
std::optional<LUTInputShaper> lutInputShaper(FormationUsingLUT::InputShaperOption option);
std::optional<LUTOutputColorSpace> lutOutputColorSpace(FormationUsingLUT::OutputColorSpaceOption option);

}  // namespace pelora
