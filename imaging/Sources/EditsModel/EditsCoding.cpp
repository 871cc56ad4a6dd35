// The one instantiation of the edit containers' codings and hashes
// (CodedOnce.h); the tools' are in Tools/ToolsCoding.cpp.
#include "EditsModel/CodedOnce.h"
#include "EditsModel/EditGeometry.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "EditsModel/FormationUsing2499.h"
#include "EditsModel/FormationUsingLUT.h"
#include "EditsModel/InputUsingCIRAW.h"
#include "EditsModel/InputUsingDisplayDomain.h"
#include "EditsModel/InputUsingLibRAW.h"

namespace pelora {

// Each container declared with PELORA_CODED_ONCE in its header needs its matching line here, where
// the field lists are turned into code, among them the embeddedCorrections fallback of
// EditLensCorrections. Edits comes last with the hash alone, because it has no JSON form; its
// containers above carry both coding and hash.
PELORA_CODED_ONCE_DEFINITION(Crop)
PELORA_CODED_ONCE_DEFINITION(Orientation)
PELORA_CODED_ONCE_DEFINITION(Perspective)
PELORA_CODED_ONCE_DEFINITION(EditGeometry)
PELORA_CODED_ONCE_DEFINITION(EditLensCorrections)
PELORA_CODED_ONCE_DEFINITION(InputUsingCIRAW)
PELORA_CODED_ONCE_DEFINITION(InputUsingDisplayDomain)
PELORA_CODED_ONCE_DEFINITION(InputUsingLibRAW)
PELORA_CODED_ONCE_DEFINITION(FormationUsing2499)
PELORA_CODED_ONCE_DEFINITION(FormationUsingLUT)
PELORA_CODED_ONCE_DEFINITION(EditInputs)
PELORA_CODED_ONCE_DEFINITION(EditFormations)
PELORA_CODED_ONCE_DEFINITION(EditIntermediates)
PELORA_HASHED_ONCE_DEFINITION(Edits)

}  // namespace pelora
