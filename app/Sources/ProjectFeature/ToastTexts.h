// What one toast shows, decided apart from how it is drawn: a symbol (or the
// rating's stars) and a text, for every kind of toast event.
//
//   toastContent(ToastEvent::importing(ImportOutcome::imported(5, 2)))
//     == {.symbol = "tray.and.arrow.down", .text = "Added 5 images · skipped 2"}
//
// Counts agree with their nouns ("1 photo", "0 photos"). The texts are the
// application's English texts; group names, look names and undo step names
// are shown as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "EditingComponents/EditingScope.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ToastClient/ToastEvent.h"

namespace pelora {

struct ToastContent {
  // A symbol by its system name; none for a text alone.
  std::optional<std::string> symbol;
  // Drawn in one colour rather than the symbol's own layers.
  bool isMonochrome = false;
  // Stars instead of a symbol: the rating, none for the slashed star.
  std::optional<std::optional<Rating>> rating;
  // May be empty: the stars of one photo stand alone.
  std::string text;
  bool operator==(const ToastContent&) const = default;
};

ToastContent toastContent(const ToastEvent& event);

// The label alone for one photo (or none), else "label (n photos)".
std::string countedText(const std::string& label, std::int64_t count);
// Nothing below two photos, else "(n photos)".
std::string countedSuffix(std::int64_t count);
// The label of a reset of these scopes: all adjustments, the balance, the
// one balance value the set yields first, or a plain "Reset".
std::string resetLabel(const EditingScopes& scopes);

}  // namespace pelora
