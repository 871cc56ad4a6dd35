// The register of interactions in progress. Controls and gestures record
// when an interaction begins and ends; work that would fight with it, or is
// only worth doing once the hand is lifted, waits for it to end. One
// register for the whole application: the in-memory shared key
// "interactionTracker".
#pragma once

#include <compare>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "Coding/Coding.h"
#include "Concurrency/AsyncStream.h"
#include "SharedState/Shared.h"

namespace pelora {

struct InteractionID {
  enum class Kind { gesture, slider, toggle };
  Kind kind = Kind::gesture;
  std::string name;

  static InteractionID gesture(std::string name) { return {Kind::gesture, std::move(name)}; }
  static InteractionID slider(std::string name) { return {Kind::slider, std::move(name)}; }
  static InteractionID toggle(std::string name) { return {Kind::toggle, std::move(name)}; }

  // "gesture:crop", "slider:exposure", "toggle:before".
  std::string description() const;

  PELORA_FIELDS(InteractionID, kind, name)
  bool operator==(const InteractionID&) const = default;
  friend auto operator<=>(const InteractionID&, const InteractionID&) = default;
};
PELORA_ENUM_TEXTS(InteractionID::Kind, {gesture, "gesture"}, {slider, "slider"}, {toggle, "toggle"})

struct InteractionTracker {
  std::set<InteractionID> active;

  // Marks `id` as in progress; logs "<id> Begin" when it was not.
  void begin(const InteractionID& id);
  // Marks `id` as finished; logs "<id> End" when it was in progress.
  void end(const InteractionID& id);
  void setActive(bool isActive, const InteractionID& id) { isActive ? begin(id) : end(id); }

  bool isInteracting() const { return !active.empty(); }
  bool isActive(const InteractionID& id) const { return active.contains(id); }
  bool isActive(InteractionID::Kind kind) const;

  PELORA_FIELDS(InteractionTracker, active)
  bool operator==(const InteractionTracker&) const = default;
};

// The application's register (empty at first use).
Shared<InteractionTracker> interactionTracker();

// Begins `id` on the register unless it is already in progress: a read
// first, then the test again inside the lock, so repeated calls during one
// interaction write the register once and two writers never both begin it.
void beginInteraction(const Shared<InteractionTracker>& tracker, const InteractionID& id);
void endInteraction(const Shared<InteractionTracker>& tracker, const InteractionID& id);

namespace detail {
template <class T>
AsyncStream<T> pausedWhile(AsyncStream<T> upstream, std::function<bool(const InteractionTracker&)> paused) {
  return combineLatest(std::move(upstream), interactionTracker().changes())
      .filter([paused = std::move(paused)](const std::pair<T, InteractionTracker>& pair) { return !paused(pair.second); })
      .map([](std::pair<T, InteractionTracker> pair) { return std::move(pair.first); });
}
}  // namespace detail

// The upstream's values, held back while an interaction is in progress
// (any; the one given; any of the kind given). Nothing passes before both
// the upstream and the register have a value; when the interaction that
// held a value back ends, the latest upstream value passes (once per change
// of the register).
template <class T>
AsyncStream<T> pausedDuringInteraction(AsyncStream<T> upstream) {
  return detail::pausedWhile(std::move(upstream),
                             [](const InteractionTracker& tracker) { return tracker.isInteracting(); });
}
template <class T>
AsyncStream<T> pausedDuringInteraction(AsyncStream<T> upstream, InteractionID id) {
  return detail::pausedWhile(std::move(upstream),
                             [id = std::move(id)](const InteractionTracker& tracker) { return tracker.isActive(id); });
}
template <class T>
AsyncStream<T> pausedDuringInteraction(AsyncStream<T> upstream, InteractionID::Kind kind) {
  return detail::pausedWhile(std::move(upstream),
                             [kind](const InteractionTracker& tracker) { return tracker.isActive(kind); });
}

}  // namespace pelora
