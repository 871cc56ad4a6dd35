// Opening a project stamps its catalog row and learns the window's catalog
// identity (`CatalogProject::recordOpen`, declared with the record in
// CatalogDatabase/Schema.h):
//
// 1. In one read of the settings database, this machine's project
//    configurations; the package's key under the first bound folder that
//    holds it. None: the answer is none and the catalog is not touched.
// 2. In one write transaction, the rows of this machine claiming the
//    project's UUID are counted. One: its `lastOpenedAt` is stamped (also
//    when it lists the package at an older path). None: a provisional row
//    for the key (no UUID, 0 images, the package's name, indexed in the
//    distant past so that the next rescan refreshes or deletes it), or only
//    the stamp when the key already has a row. Several (a duplicated
//    package): nothing is written and a fresh UUID is drawn.
// 3. With a fresh UUID: `reassignUUID` gives it to the project, then, in a
//    second write transaction, the key's row takes it with the stamp.
// 4. The id of the key's row, or none.
//
// Dates come from the registry's date generator at each statement, the
// fresh UUID from its UUID generator. Every error (settings read, either
// write, `reassignUUID`, the lookup) reaches the caller unchanged.
#pragma once

#include "CatalogDatabase/Schema.h"

namespace pelora {

// The earliest date: a row indexed then is older than any rescan.
inline constexpr Date kCatalogDistantPast{-63114076800.0};

}  // namespace pelora
