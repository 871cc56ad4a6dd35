/*
 * Turns edit inputs and lens corrections into JSON, and checks that each equals the copy decoded
 * from its own JSON tree.
 */
#include "CurrentModelCoding.h"

namespace pelora::v0::testing {

Json currentJSON(const EditInputs& value) { return toJson(value); }
Json currentJSON(const EditLensCorrections& value) { return toJson(value); }
bool readsBackEqual(const EditInputs& value) { return fromJson<EditInputs>(toJson(value)) == value; }
bool readsBackEqual(const EditLensCorrections& value) { return fromJson<EditLensCorrections>(toJson(value)) == value; }

}  // namespace pelora::v0::testing
