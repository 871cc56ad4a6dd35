/*
 * Merges one ledger of trashed items into another, entry by entry.
 */
#include "ProjectFeature/TrashedItemLedger.h"

namespace pelora {

void recordTrashedItems(TrashedItemLedger& ledger, const TrashedItemLedger& items) {
  for (const auto& [id, item] : items) ledger.insert_or_assign(id, item);
}

}  // namespace pelora
