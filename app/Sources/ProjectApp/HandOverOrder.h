// The order in which URLs were handed to the application (from its own
// command line, another launch or the desktop). Each hand-over reaches the
// document controller through an effect of its own, and two effects can
// arrive on the main thread in either order: a look handed over just after
// the project it belongs in would find no project yet. The hand-overs are
// noted here as they come, on the main thread, and whichever effect arrives
// first opens every hand-over noted before its own, in order; the later
// effect then finds its own already opened.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "URL/URL.h"

namespace pelora {

class HandOverOrder {
 public:
  void note(std::vector<URL> urls) { noted_.push_back(std::move(urls)); }

  // What to open now for an arriving `urls`: the hand-overs noted up to and
  // including the first equal to it, in the order they came (each taken
  // out); none when an earlier arrival opened it already. URLs never noted
  // (opened from a window, say) are opened as they are.
  std::vector<std::vector<URL>> arrive(const std::vector<URL>& urls) {
    if (const auto ahead = std::find(openedAhead_.begin(), openedAhead_.end(), urls); ahead != openedAhead_.end()) {
      openedAhead_.erase(ahead);
      return {};
    }
    const auto found = std::find(noted_.begin(), noted_.end(), urls);
    if (found == noted_.end()) return {urls};
    std::vector<std::vector<URL>> due(noted_.begin(), found + 1);
    // Those before it were opened ahead of their own arrival.
    openedAhead_.insert(openedAhead_.end(), noted_.begin(), found);
    noted_.erase(noted_.begin(), found + 1);
    return due;
  }

 private:
  std::deque<std::vector<URL>> noted_;
  std::deque<std::vector<URL>> openedAhead_;
};

}  // namespace pelora
