/*
 * Turns a resolved look into JSON and checks that it decodes back equal.
 */
#include "CurrentModelCoding.h"

namespace pelora::v0::testing {

Json currentJSON(const ResolvedLook& value) { return toJson(value); }
bool readsBackEqual(const ResolvedLook& value) { return fromJson<ResolvedLook>(toJson(value)) == value; }

}  // namespace pelora::v0::testing
