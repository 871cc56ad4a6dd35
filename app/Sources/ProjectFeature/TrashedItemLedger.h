// What a project window moved to the Trash: for each import item whose file
// went, where the file lay and where it lies in the Trash. Undo and redo of
// the window's Trash steps read it to put files back or trash them again.
#pragma once

#include <cstdint>
#include <map>

#include "TrashClient/TrashClient.h"

namespace pelora {

// Keyed by import item, not by photo: a photo with several trashed files has
// one entry per import item, and import items sharing one file each have
// their own (equal) entry.
using TrashedItemLedger = std::map<std::int64_t, TrashedItem>;

// Merges `items` into `ledger`: a newer record of an import item replaces the
// older one; entries not named in `items` stay.
void recordTrashedItems(TrashedItemLedger& ledger, const TrashedItemLedger& items);

// The entries of `ledger` whose import items are in `ids`, as a copy that an
// effect may keep while the ledger goes on changing. Ids without an entry
// contribute nothing.
template <class IdSet>
TrashedItemLedger selectTrashedItems(const TrashedItemLedger& ledger, const IdSet& ids) {
  TrashedItemLedger selected;
  for (const auto& [id, item] : ledger)
    if (ids.contains(id)) selected.emplace_hint(selected.end(), id, item);
  return selected;
}

}  // namespace pelora
