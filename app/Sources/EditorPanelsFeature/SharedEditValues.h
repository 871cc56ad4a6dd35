// The test snapshots of the shared edit values the editor panels edit,
// compiled once (SharedEditValues.cpp, SharedLookValues.cpp,
// SharedToolValues.cpp) instead of in every unit that writes or views one.
// A shared value's first write or view at its root makes the snapshot a test
// store compares, and that instantiates the value's whole structural dump
// and diff: for the edit records (every tool's settings, the inputs, the
// formations, a look graph's node) that cost each unit that edits one of
// them seconds and a few hundred megabytes. A unit that includes this header
// links these; one that does not compiles its own, as before.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BalanceModel/BalanceContext.h"
#include "BalanceModel/BalanceValues.h"
#include "EditsModel/Control.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "SharedState/Shared.h"

// The tools of a look graph's nodes, each edited as a Control of its record.
#define PELORA_EDIT_TOOLS(X) \
  X(Border) X(ColorControls) X(Contrast) X(Diffusion) X(FilmResponse) X(Grain) X(Halation) X(Sharpen) X(Vignette) X(WhiteBalance)

// The roots the editors' shared values are views of, and the records
// inside them that more than one editor, test or view edits.
#define PELORA_SHARED_INPUT_ROOTS(X)                                                                    \
  X(EditInputs) X(EditLensCorrections) X(ImageRenderingMetadata) X(std::optional<LensCorrectionType>)    \
  X(std::optional<LensCorrectionsMetadata>)
#define PELORA_SHARED_LOOK_ROOTS(X) X(EditFormations) X(IntermediateNode) X(BalanceValues) X(BalanceContext)
#define PELORA_SHARED_EDIT_RECORDS(X)                                                                   \
  X(InputUsingLibRAW) X(InputUsingCIRAW) X(FormationUsing2499) X(FormationUsingLUT) X(Denoise)         \
  X(Control<Denoise>) X(LensfunCorrections) X(Control<LensfunCorrections>) X(EmbeddedCorrections)      \
  X(Control<EmbeddedCorrections>) X(DNGCorrections) X(Control<DNGCorrections>) X(VignetteLensMode)     \
  X(VignettePrintMode) X(Grain::Gains) X(ColorControls::Dim)

namespace pelora::detail {

#define PELORA_SHARED_SNAPSHOT(...) \
  extern template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<__VA_ARGS__>(void*);
#define PELORA_SHARED_TOOL_SNAPSHOTS(T) PELORA_SHARED_SNAPSHOT(T) PELORA_SHARED_SNAPSHOT(Control<T>)
PELORA_SHARED_INPUT_ROOTS(PELORA_SHARED_SNAPSHOT)
PELORA_SHARED_LOOK_ROOTS(PELORA_SHARED_SNAPSHOT)
PELORA_SHARED_EDIT_RECORDS(PELORA_SHARED_SNAPSHOT)
PELORA_EDIT_TOOLS(PELORA_SHARED_TOOL_SNAPSHOTS)
#undef PELORA_SHARED_TOOL_SNAPSHOTS
#undef PELORA_SHARED_SNAPSHOT

}  // namespace pelora::detail

namespace pelora {

// The dumps of the tools' records and of the balance, which the editors'
// headers and tests show (their values), compiled with the snapshots.
#define PELORA_EDIT_VALUE_DUMP(T) extern template std::string dumpValue<T>(const T&);
PELORA_EDIT_TOOLS(PELORA_EDIT_VALUE_DUMP)
PELORA_EDIT_VALUE_DUMP(BalanceValues)
#undef PELORA_EDIT_VALUE_DUMP

}  // namespace pelora
