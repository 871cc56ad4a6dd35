// exiv2's process-wide preparation, done once before any use: messages about
// files that are no image stay quiet, BMFF files (HEIC, CR3) are read, and the
// XMP toolkit is initialised with the lock below.
//
// The XMP toolkit under exiv2 keeps process-wide state (its namespace
// registry and that of exiv2) that its parser and serialiser change without a
// lock of their own: the lock handed to its initialisation guards only the
// namespaces registered by name. Two packets parsed at once, above all two
// that name their namespaces differently, make one of them fail ("the file
// isn't in the correct format") or crash. So every call into exiv2 that may
// parse or write XMP, and the look-ups of XMP keys after it, runs under
// `lockExiv2XMP()`: reading an image's metadata (which decodes its XMP
// packet), decoding or encoding a packet, writing an image's metadata.
#pragma once

#include <mutex>

namespace pelora {

void prepareExiv2();

// Prepares exiv2 and holds its XMP lock until the guard goes. Recursive: the
// toolkit takes the same lock when it registers a namespace under it.
[[nodiscard]] std::unique_lock<std::recursive_mutex> lockExiv2XMP();

}  // namespace pelora
