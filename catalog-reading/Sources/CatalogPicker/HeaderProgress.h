// What a picker's header shows of work in progress: a share done (0 to 1)
// or work of unknown length.
#pragma once

#include <optional>

namespace pelora {

struct HeaderProgress {
  // None: indeterminate.
  std::optional<double> fraction;

  static HeaderProgress indeterminate() { return {}; }
  static HeaderProgress done(double share) { return {share}; }
  bool isIndeterminate() const { return !fraction.has_value(); }
  bool operator==(const HeaderProgress&) const = default;
};

}  // namespace pelora
