// The kind of a look, and the two sample looks of the sample projects and
// view previews.
#pragma once

#include "Database/EnumColumns.h"
#include "EditingComponents/ResolvedLook.h"

namespace pelora {

// Stored and coded as its raw text; any other text fails the row.
enum class LookType { builtin, userDefined };
PELORA_ENUM_TEXTS(LookType, {builtin, "builtin"}, {userDefined, "userDefined"})

// The default look with an enabled graph of one enabled Film Response node,
// its id drawn from the UUID generator in effect at first use. Both are built
// together once per process (sampleA's id drawn first), safely under
// concurrent first use.
//   sampleA: contrast 0.21, display black target 0.03, temperature -0.31,
//            temperature skew 0.37;
//   sampleB: contrast 0.7.
// Other settings are the tool's defaults. The sample looks "Lo-Fi" and "Pop"
// are made of them: sampleLoFi is sampleA, samplePop is sampleB.
struct ResolvedLookSamples {
  static const ResolvedLook& sampleA();
  static const ResolvedLook& sampleB();
  static const ResolvedLook& sampleLoFi() { return sampleA(); }
  static const ResolvedLook& samplePop() { return sampleB(); }
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::LookType);
