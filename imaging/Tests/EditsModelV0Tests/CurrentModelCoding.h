// The current model's JSON of the converted values, compiled once in the
// test sources beside this header: its coding templates are heavy, and the
// tests only need its results.
#pragma once

#include "Coding/JSON.h"
#include "EditingComponents/ResolvedLook.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"

namespace pelora::v0::testing {

Json currentJSON(const EditInputs& value);
Json currentJSON(const EditLensCorrections& value);
Json currentJSON(const pelora::IntermediateGraph& value);
Json currentJSON(const EditIntermediates& value);
Json currentJSON(const ResolvedLook& value);

// Whether the value's JSON reads back as an equal value.
bool readsBackEqual(const EditInputs& value);
bool readsBackEqual(const EditLensCorrections& value);
bool readsBackEqual(const EditIntermediates& value);
bool readsBackEqual(const ResolvedLook& value);

}  // namespace pelora::v0::testing
