// The order in which the system lists names the user reads (camera, lens
// and file-type labels, sidebar entries): the way a file manager sorts file
// names. Letters compare by the user's locale with letter case ignored, runs
// of digits by their numeric value ("Zoom 9mm" before "Zoom 10mm"), and two
// names that still compare equal are ordered by their bytes, so names that
// only differ in case or accents keep one fixed order.
#pragma once

#include <memory>
#include <string_view>

#include "Calendar/Locale.h"

namespace pelora {

// A comparison for one locale, made once and used for many comparisons
// (building the collator is the expensive part). Safe to share between
// threads. An unknown locale identifier falls back to the root locale.
class LocalizedStandardOrder {
 public:
  explicit LocalizedStandardOrder(const Locale& locale);
  // The comparison of the user's locale (the `LocaleKey` dependency).
  static LocalizedStandardOrder current();

  // Negative, zero or positive as `a` orders before, like or after `b`; zero
  // only for identical texts. Texts are UTF-8; invalid bytes compare as
  // U+FFFD before the byte tie-break.
  int compare(std::string_view a, std::string_view b) const;
  // The same comparison without the final tie-break of bytes: zero for names
  // that differ only in letter case (or in what the order ignores). For a
  // collation of SQL orderings, whose later terms break such ties.
  int compareIgnoringTies(std::string_view a, std::string_view b) const;
  // Bytes whose order (as memcmp compares them, the shorter first on a
  // common prefix) is the order of `compareIgnoringTies`: equal keys for
  // texts it finds equal. Comparing kept keys is far cheaper than comparing
  // texts again, for sorts that meet each text many times.
  std::string sortKeyIgnoringTies(std::string_view text) const;
  // A strict weak order for sorting.
  bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

 private:
  struct Collator;
  std::shared_ptr<const Collator> collator_;
};

// One comparison in the given locale; prefer a kept LocalizedStandardOrder
// when sorting.
int localizedStandardCompare(std::string_view a, std::string_view b, const Locale& locale);

}  // namespace pelora
