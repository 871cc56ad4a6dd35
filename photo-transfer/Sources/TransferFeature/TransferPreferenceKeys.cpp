/*
 * Binds each remembered choice to its preference key with the default that holds while nothing is
 * stored, and trims a transfer's tags before they are kept.
 */
#include "TransferFeature/TransferPreferenceKeys.h"

#include "Dependencies/Dependencies.h"
#include "SharedState/UserPreferences.h"

namespace pelora {

Shared<std::optional<URL>> lastUsedTransferSourceFolder() {
  return Shared<std::optional<URL>>(SharedKey::preference(std::string(TransferPreferenceKeys::lastUsedTransferSourceFolder)),
                                    std::nullopt);
}

Shared<bool> transferIncludesRAW() {
  return Shared<bool>(SharedKey::preference(std::string(TransferPreferenceKeys::transferIncludesRAW)), true);
}

Shared<bool> transferIncludesSOOC() {
  return Shared<bool>(SharedKey::preference(std::string(TransferPreferenceKeys::transferIncludesSOOC)), true);
}

Shared<std::optional<std::string>> lastUsedTransferTags() {
  return Shared<std::optional<std::string>>(
      SharedKey::preference(std::string(TransferPreferenceKeys::lastUsedTransferTags)), std::nullopt);
}

std::optional<std::string> rememberedTags(const std::optional<std::string>& tags) {
  if (!tags) return std::nullopt;
  constexpr const char* blanks = " \t\n\r\v\f";
  auto first = tags->find_first_not_of(blanks);
  // An empty text and one of blanks alone both end here, as no tags.
  if (first == std::string::npos) return std::nullopt;
  auto last = tags->find_last_not_of(blanks);
  // For " a b\n", first is 1 and last is 3, so three characters are kept: "a b". Blanks between
  // tags stay.
  return tags->substr(first, last - first + 1);
}

void rememberTransferTags(const std::optional<std::string>& tags) {
  auto remembered = rememberedTags(tags);
  // The set comes before the removal below; the other way round, it could put an entry back.
  lastUsedTransferTags().set(remembered);
  // No value is no entry, not a stored null.
  if (!remembered) dependency<UserPreferencesKey>()->remove(std::string(TransferPreferenceKeys::lastUsedTransferTags));
}

}  // namespace pelora
