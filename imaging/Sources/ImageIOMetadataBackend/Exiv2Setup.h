// exiv2's process-wide preparation, done once before any use: messages about
// files that are no image stay quiet, BMFF files (HEIC, CR3) are read, and the
// XMP toolkit is initialised with a lock, since its parser is not thread-safe
// on its own. Every user of exiv2's XMP parsing calls this first.
#pragma once

namespace pelora {

void prepareExiv2();

}  // namespace pelora
