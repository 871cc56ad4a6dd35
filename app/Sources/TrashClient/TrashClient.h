// Moving projects and photo files to the Trash and putting files back,
// through the client registered as `trashClient`. Moving reports, per
// requested URL, what happened instead of failing as a whole.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "URL/URL.h"

namespace pelora {

struct TrashedItem {
  URL sourceURL;  // where the item was
  URL trashURL;   // where it lies in the Trash now
  bool operator==(const TrashedItem&) const = default;
};

// What happened to one requested URL.
struct TrashOutcome {
  struct Trashed {
    TrashedItem item;
    bool operator==(const Trashed&) const = default;
  };
  // Not moved, and nothing exists at its path.
  struct AlreadyGone {
    bool operator==(const AlreadyGone&) const = default;
  };
  // Not moved, and something still exists at its path.
  struct StillOnDisk {
    bool operator==(const StillOnDisk&) const = default;
  };

  std::variant<Trashed, AlreadyGone, StillOnDisk> value;

  static TrashOutcome trashed(TrashedItem item) { return {Trashed{std::move(item)}}; }
  static TrashOutcome alreadyGone() { return {AlreadyGone{}}; }
  static TrashOutcome stillOnDisk() { return {StillOnDisk{}}; }
  const TrashedItem* trashedItem() const {
    auto* trashed = std::get_if<Trashed>(&value);
    return trashed ? &trashed->item : nullptr;
  }
  bool operator==(const TrashOutcome&) const = default;
};

struct TrashResult {
  // Keyed by the URL as requested.
  std::unordered_map<URL, TrashOutcome> outcomes;
  // What went wrong with the request as a whole, as the Trash reported it.
  std::exception_ptr error;

  // Trashed items first, then the gone URLs, then those still on disk; a
  // later entry for a URL replaces an earlier one.
  static TrashResult make(const std::vector<TrashedItem>& trashed, const std::vector<URL>& alreadyGone,
                          const std::vector<URL>& stillOnDisk, std::exception_ptr error);
  // The error's text, or "no error reported".
  std::string errorDescription() const;
};

struct TrashClient {
  // Moves all URLs in one request; the live operation never throws.
  std::function<TrashResult(const std::vector<URL>&)> moveToTrash =
      unimplementedThrowing<TrashResult(const std::vector<URL>&)>("TrashClient.moveToTrash");
  // Moves the item back to its source URL and answers that URL. Nothing is
  // overwritten: the file system's error is thrown and the item stays.
  std::function<URL(const TrashedItem&)> restoreFromTrash =
      unimplementedThrowing<URL(const TrashedItem&)>("TrashClient.restoreFromTrash");

  static constexpr std::string_view dependencyName = "trashClient";
  static TrashClient liveValue();
  static TrashClient testValue() { return {}; }

  // The live client over a recycle operation: requested URL to its place in
  // the Trash for each moved one, and the request's error.
  struct RecycleOutcome {
    std::unordered_map<URL, URL> newURLs;
    std::exception_ptr error;
  };
  static TrashClient live(std::function<RecycleOutcome(const std::vector<URL>&)> recycle);
};

}  // namespace pelora
