// The one instantiation of the tools' and look graphs' codings and hashes
// (CodedOnce.h).
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Tools/BaseGrade.h"
#include "EditsModel/Tools/Border.h"
#include "EditsModel/Tools/ColorControls.h"
#include "EditsModel/Tools/Contrast.h"
#include "EditsModel/Tools/Denoise.h"
#include "EditsModel/Tools/Diffusion.h"
#include "EditsModel/Tools/FilmResponse.h"
#include "EditsModel/Tools/Grain.h"
#include "EditsModel/Tools/Halation.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "EditsModel/Tools/LensCorrections.h"
#include "EditsModel/Tools/Sharpen.h"
#include "EditsModel/Tools/Vignette.h"
#include "EditsModel/Tools/WhiteBalance.h"

namespace pelora {

// Pairs each tool and look graph type with the single definition behind the PELORA_CODED_ONCE line
// that headers such as Sharpen.h and IntermediateGraph.h place after the type. A type that gains
// that line in its header needs one entry here, and a second entry elsewhere would break the
// once-only rule. Entries go by type, not by header: LensCorrections.h accounts for three, while
// Vignette.h has one, with no separate entry for VignetteMode.
PELORA_CODED_ONCE_DEFINITION(BaseGrade)
PELORA_CODED_ONCE_DEFINITION(Border)
PELORA_CODED_ONCE_DEFINITION(ColorControls)
PELORA_CODED_ONCE_DEFINITION(Contrast)
PELORA_CODED_ONCE_DEFINITION(Denoise)
PELORA_CODED_ONCE_DEFINITION(Diffusion)
PELORA_CODED_ONCE_DEFINITION(FilmResponse)
PELORA_CODED_ONCE_DEFINITION(Grain)
PELORA_CODED_ONCE_DEFINITION(Halation)
PELORA_CODED_ONCE_DEFINITION(DNGCorrections)
PELORA_CODED_ONCE_DEFINITION(EmbeddedCorrections)
PELORA_CODED_ONCE_DEFINITION(LensfunCorrections)
PELORA_CODED_ONCE_DEFINITION(Sharpen)
PELORA_CODED_ONCE_DEFINITION(Vignette)
PELORA_CODED_ONCE_DEFINITION(WhiteBalance)
PELORA_CODED_ONCE_DEFINITION(IntermediateNode)
PELORA_CODED_ONCE_DEFINITION(IntermediateGraph)

}  // namespace pelora
