// What the project does with photos that arrived in a watched import folder
// once they were processed: each arrival can take the adjustments of the
// photo that came before it in the same folder, and the selection can move
// to the newest arrival while the photographer looks at that folder's
// newest photo.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "EditingComponents/EditingScope.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class Connection;

struct WatchedArrival {
  WatchedArrival() = delete;

  // The arrivals `imageIds` (projectImages ids, in the event's order) of the
  // watched `folder`, on the connection of the caller's write.
  //
  // With a paste scope, each arrival's current edit takes the components of
  // the scope from the newest earlier photo (lower projectItems id) of the
  // same project in the folder or below it that is not rejected and has a
  // current edit of its primary image; an arrival without such a photo keeps
  // its edit. The primary images among the arrivals are the candidates.
  //
  // With `advance`, while the stored sidebar item is exactly this folder, the
  // highest visible candidate (through the stored filters) becomes the only,
  // primary selection when nothing is primary, or when the primary photo is
  // older and no other edited, not rejected photo of the folder lies between.
  //
  // An image id without a photo is skipped. Query errors pass unchanged, so
  // the caller's write rolls back.
  static void handleArrivals(Connection& connection, const std::vector<std::int64_t>& imageIds,
                             const RootURL& folder, const std::optional<EditingScopes>& pasteScope, bool advance);
};

}  // namespace pelora
