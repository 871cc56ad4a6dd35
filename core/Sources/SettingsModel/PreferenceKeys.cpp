/*
 * Ties each shared preference to its key, default and storage, and carries out two start-up steps
 * that change some values for existing installations. Both steps go through claimMarker, which
 * reads and writes the preference store directly and lets each step act once per store.
 */
#include "SettingsModel/PreferenceKeys.h"

#include "Dependencies/Dependencies.h"
#include "SharedState/UserPreferences.h"

namespace pelora {

std::string_view label(NumberRowMode mode) {
  switch (mode) {
    case NumberRowMode::split:
      return "Both";
    case NumberRowMode::preferRatings:
      return "Stars";
    case NumberRowMode::preferLooks:
      return "Looks";
  }
  // Reached only with a value that is none of the enumerators; the result is then an empty view.
  return {};
}

namespace SharedReaderKey {

Shared<NumberRowMode> numberRowMode() {
  return Shared<NumberRowMode>(SharedKey::preference("numberRowMode"), NumberRowMode::preferRatings);
}
Shared<bool> toggleRatingOnRepeat() { return Shared<bool>(SharedKey::preference("toggleRatingOnRepeat"), false); }
Shared<bool> toggleLookOnRepeat() { return Shared<bool>(SharedKey::preference("toggleLookOnRepeat"), false); }
Shared<bool> openTransferWhenCameraCardDetected() {
  return Shared<bool>(SharedKey::preference("openTransferWhenCameraCardDetected"), true);
}
Shared<bool> watchedArrivalAutoAdvance() {
  return Shared<bool>(SharedKey::preference("watchedArrivalAutoAdvance"), true);
}
Shared<bool> watchedArrivalApplyAdjustments() {
  return Shared<bool>(SharedKey::preference("watchedArrivalApplyAdjustments"), true);
}
Shared<bool> isCameraCardMounted() { return Shared<bool>(SharedKey::inMemory("isCameraCardMounted"), false); }
Shared<bool> isCameraConnected() { return Shared<bool>(SharedKey::inMemory("isCameraConnected"), false); }

}  // namespace SharedReaderKey

namespace {

// Whether the marker was absent; it is present afterwards either way.
bool claimMarker(const char* marker) {
  const auto& preferences = dependency<UserPreferencesKey>();
  if (preferences->text(marker)) return false;
  preferences->setText(marker, "true");
  return true;
}

}  // namespace

void setNumberRowModeOnce(bool settingsDatabaseExists) {
  // The marker is claimed before the database is considered, so a fresh installation uses up the
  // step too. On a later launch, when a settings database exists, the marker stops the step and
  // preferRatings is not replaced.
  if (!claimMarker("numberRowModeSet")) return;
  if (settingsDatabaseExists) SharedReaderKey::numberRowMode().set(NumberRowMode::split);
}

void setToggleOnRepeatOnce(bool settingsDatabaseExists) {
  if (!claimMarker("toggleLookOnRepeatSet")) return;
  if (!settingsDatabaseExists) return;
  SharedReaderKey::toggleLookOnRepeat().set(true);
  // False is also the default, but writing it replaces a true stored earlier.
  SharedReaderKey::toggleRatingOnRepeat().set(false);
}

}  // namespace pelora
