/*
 * Builds the closing alert and the preference key of a remembered position.
 */
#include "CatalogPicker/Shared/PickerSourceFeature.h"

#include <utility>

namespace pelora {

AlertState<PickerAlertAction> closingPickerAlert(std::string title, std::string message) {
  return {std::move(title), std::move(message), {{"Close", ButtonRole::none, PickerAlertAction::closeButtonTapped}}};
}

std::string pickerPositionKey(std::string_view prefix, const URL& url) {
  std::string key(prefix);
  for (char c : url.encodedPath()) {
    // Only the path is rewritten: prefix "a." and path "/b.c" give "a./b%2Ec".
    if (c == '.') key += "%2E";
    else key += c;
  }
  return key;
}

}  // namespace pelora
