/*
 * Turns graphs and intermediates into JSON, and checks that intermediates equal the copy decoded
 * from their own JSON.
 */
#include "CurrentModelCoding.h"

namespace pelora::v0::testing {

Json currentJSON(const pelora::IntermediateGraph& value) { return toJson(value); }
Json currentJSON(const EditIntermediates& value) { return toJson(value); }
bool readsBackEqual(const EditIntermediates& value) { return fromJson<EditIntermediates>(toJson(value)) == value; }

}  // namespace pelora::v0::testing
