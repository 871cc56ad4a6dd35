// The equality, dump and diff of the geometry editor's state and the dump
// and diff of its actions: apart from the reducer, since they print the
// photo's whole record and the four modes' states (about a quarter of the
// reducer's unit), and light enough to share a unit with the modes.
#include "CropEditorFeature/GeometryEditorFeature.h"

#include <string>

#include "Dumping/Dump.h"

namespace pelora {

void Dumper<CropImageRendererReference>::dump(std::string& out, const CropImageRendererReference& reference) {
  out += reference.renderer ? "CropImageRenderer" : "nil";
}

PELORA_ACTION_DUMP_DEFINITION(GeometryEditorFeature)
PELORA_STATE_DEFINITION(GeometryEditorFeature)

}  // namespace pelora
