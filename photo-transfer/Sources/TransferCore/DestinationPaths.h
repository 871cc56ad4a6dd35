// The paths a run hands out below its destination roots: each file's
// relative path becomes one destination URL per root, and a path that an
// earlier file of the same run already took is reported, so that two source
// files sent to one path are not taken for one file.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

// Lives for one run and is changed by that run alone, one claim per file.
struct DestinationPaths {
  struct Root {
    RootURL url;
    // Paths below it are compared without regard to letter case.
    bool foldsCase = true;
    bool operator==(const Root&) const = default;
  };

  struct Claim {
    // One per root, in root order, whether or not it collided.
    std::vector<URL> urls;
    // Those of them whose path key an earlier claim of the run took.
    std::set<AbsoluteURL> collisions;
    bool operator==(const Claim&) const = default;
  };

  std::vector<Root> roots;
  // The path keys claimed so far: decoded file-system paths, case-folded
  // (without a locale) under roots that fold case. A key stays claimed even
  // when the copy to it failed.
  std::set<std::string> used;

  // The destinations of the plain "/"-separated `relativePath` under every
  // root.
  Claim claim(std::string_view relativePath);
  // Claims `url`, a name below one of the roots that a file's copy takes in
  // place of its own path; false when an earlier claim took its key, or it
  // lies below no root.
  bool take(const URL& url);

  bool operator==(const DestinationPaths&) const = default;
};

}  // namespace pelora
