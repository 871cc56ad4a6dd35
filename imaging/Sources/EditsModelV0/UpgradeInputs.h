// The conversion of version-0 input, lens-correction, white-balance and
// formation documents into the current edit model. Every conversion starts
// from the current type's default and fills the fields that have a
// version-0 source, by name; leaves follow the rule of UpgradeLeaves.h; a
// version-0 `branch` with no current place is dropped. Nothing is clamped,
// nothing fails.
#pragma once

#include <vector>

#include "EditsModel/Control.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "EditsModel/FormationUsing2499.h"
#include "EditsModel/InputUsingCIRAW.h"
#include "EditsModel/InputUsingDisplayDomain.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "EditsModel/Tools/Denoise.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"
#include "EditsModelV0/FormationDocuments.h"
#include "EditsModelV0/IntermediateGraph.h"
#include "EditsModelV0/PipelineInputsDocument.h"

namespace pelora::v0 {

// The three inputs, and the input denoise from the first denoise tool of
// `tools` (in list order; none leaves the default denoise). Other tools are
// ignored. The whole-edit conversion passes the image graph's tools, the
// project data migrations an empty list. The lens corrections are not read:
// see upgradeLensCorrections.
EditInputs upgradeEditInputs(const PipelineInputsDocument& inputs, const std::vector<IntermediateGraph::Tool>& tools);

// Exposure, offset, temperature and tint; the document's own flag is dropped.
InputUsingDisplayDomain upgradeDisplayDomainInput(const DisplayDomainInputDocument& document);

// Exposure, saturation and the kelvin white balance; the noise and moiré
// reductions, the lens correction and the document's flag are dropped.
InputUsingCIRAW upgradeCIRAWInput(const OpenDomainFromCIRAWDocument& document);

// Exposure (without its interval), highlights mode, temperature and tint,
// saturation; the white balance becomes as shot with its own flag (the
// current LibRaw input holds a kelvin balance, the document a relative one);
// the colour matrix stays the default.
InputUsingLibRAW upgradeLibRAWInput(const OpenDomainFromLibRAWDocument& document);

// The same case with the same flags; a custom temperature carries the range
// 2000…20000 K, a custom tint -150…150.
pelora::KWhiteBalance upgradeKelvinWhiteBalance(const KWhiteBalance& whiteBalance);
pelora::KWhiteBalancePreference upgradeKelvinWhiteBalancePreference(const KWhiteBalancePreference& preference);

// As shot on both sides, enabled as the version-0 balance was; its
// preference is not read.
pelora::KWhiteBalance asShotKelvinWhiteBalance(const FWhiteBalance& whiteBalance);

// The relative family likewise: temperature range -2.5…2.0, tint -2.0…2.0.
// No edit conversion uses them.
pelora::FWhiteBalance upgradeWhiteBalance(const FWhiteBalance& whiteBalance);
pelora::FWhiteBalancePreference upgradeWhiteBalancePreference(const FWhiteBalancePreference& preference);

// The three amounts; the control is enabled whatever the tool's flag.
Control<pelora::Denoise> upgradeDenoise(const IntermediateGraph::Denoise& denoise);

// The five switches: the DNG flag feeds both the stage-2 switch and the DNG
// corrections' flag, the Lensfun switches their own places; every other
// current flag (embedded corrections, the sub-switches' flags) stays true.
EditLensCorrections upgradeLensCorrections(const LensCorrectionsDocument& document);

// The 2499 settings; the lookup-table formation and the formations' flag
// keep their defaults (the version-0 lookup-table document is not read).
EditFormations upgradeFormations(const PipelineFormationsDocument& document);

// Every leaf by name; the three group flags stay true and the document's
// own flag is dropped.
FormationUsing2499 upgradeFormationUsing2499(const FormationUsing2499Document& document);

}  // namespace pelora::v0
