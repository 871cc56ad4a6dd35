// What the lightbox and the photo editors share: a child state for the photo
// on show (`current`), a prepared one for the photo expected next (`next`),
// the current child's record published in `currentItem`, and the positions
// of every photo left, so that a photo comes back where it was panned to.
//
// A mode's state provides `current` and `next` (presentations of a child
// with `projectItemId` and a fetched `editableItem`), `currentItem` (shared
// optional record) and `interactionStateCache` (a map from item id).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "InteractiveImageView/InteractiveImageModel.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

using InteractionStateCache = std::map<std::int64_t, InteractionState>;

namespace singlePhotoMode {

// Keeps `shown` as the positions of the photo on show, if any.
template <class S>
void saveInteractionState(S& state, const InteractionState& shown) {
  if (state.current) state.interactionStateCache[state.current->projectItemId] = shown;
}

// What was kept for `id`: none for a photo never left.
template <class S>
std::optional<InteractionState> storedInteractionState(const S& state, std::int64_t id) {
  const auto found = state.interactionStateCache.find(id);
  if (found == state.interactionStateCache.end()) return std::nullopt;
  return found->second;
}

// Makes the child of `id` current: the prepared one when it holds `id`, so
// its record is there at once, else `make(id, none)`. Drops `next` either
// way and publishes the new child's record; returns that record.
template <class S, class Make>
std::optional<ResolvedPhoto> presentCurrent(S& state, std::int64_t id, Make make) {
  if (state.next && state.next->projectItemId == id) {
    auto prepared = std::move(*state.next);
    state.next = std::nullopt;
    state.current = std::move(prepared);
  } else {
    state.current = make(id, std::optional<ResolvedPhoto>());
    state.next = std::nullopt;
  }
  auto record = state.current->editableItem.get();
  state.currentItem.withLock([&](std::optional<ResolvedPhoto>& item) { item = record; });
  return record;
}

// Nothing on show: no child, nothing prepared, no record. The positions
// kept stay.
template <class S>
void clearCurrent(S& state) {
  state.current = std::nullopt;
  state.next = std::nullopt;
  state.currentItem.withLock([](std::optional<ResolvedPhoto>& item) { item = std::nullopt; });
}

// Prepares the child of the photo expected next; the photo on show is never
// prepared again, any other record always is (a changed record too).
template <class S, class Make>
void prepareNext(S& state, const std::optional<ResolvedPhoto>& record, Make make) {
  if (!record) {
    state.next = std::nullopt;
    return;
  }
  if (state.current && state.current->projectItemId == record->projectItemId) return;
  state.next = make(record->projectItemId, record);
}

// The current child reported a new record (it holds it already).
template <class S>
void followCurrentRecord(S& state, const std::optional<ResolvedPhoto>& reported) {
  std::optional<ResolvedPhoto> record;
  if (reported && state.current) record = state.current->editableItem.get();
  state.currentItem.withLock([&](std::optional<ResolvedPhoto>& item) { item = record; });
}

// Sends `onValue(v)` for each value of `values` that differs from the one
// before it, the first one included; ends when the stream does or `stop` is
// requested.
template <class T, class F>
void forEachDistinct(AsyncStream<T> values, const std::stop_token& stop, F onValue) {
  std::stop_callback cancelOnStop(stop, [&values] { values.cancel(); });
  std::optional<T> last;
  while (auto value = values.next()) {
    if (last && *value == *last) continue;
    last = value;
    onValue(*value);
  }
}

}  // namespace singlePhotoMode
}  // namespace pelora
