/*
 * Equality of proposed names and the access to the stored choices. The two preference functions
 * each build a `Shared` on a fixed key with none as the default, so callers that use them share
 * one entry instead of spelling the key themselves.
 */
#include "TransferWindowFeature/Handoff.h"

#include "UnicodeText/UnicodeText.h"

namespace pelora {

std::optional<CatalogProject::ID> Handoff::projectId() const {
  if (const auto* existing = std::get_if<existingProject>(&value)) return existing->id;
  return std::nullopt;
}

bool operator==(const TransferHandoff::importIntoNewProject& a, const TransferHandoff::importIntoNewProject& b) {
  // An absent name equals only another absent one, never an empty text.
  if (!a.name || !b.name) return !a.name && !b.name;
  // The plain comparison comes first and spares normalising equal bytes. "é" as U+00E9 and as "e"
  // followed by U+0301 differ there but match once normalised.
  return *a.name == *b.name || nfcNormalized(*a.name) == nfcNormalized(*b.name);
}

Shared<std::optional<Handoff>> lastUsedTransferHandoff() {
  return Shared<std::optional<Handoff>>(
      SharedKey::preference(std::string(TransferWindowPreferenceKeys::lastUsedTransferHandoff)), std::nullopt);
}

Shared<std::optional<TransferPreset::ID>> lastUsedTransferPresetId() {
  return Shared<std::optional<TransferPreset::ID>>(
      SharedKey::preference(std::string(TransferWindowPreferenceKeys::lastUsedTransferPresetId)), std::nullopt);
}

}  // namespace pelora
