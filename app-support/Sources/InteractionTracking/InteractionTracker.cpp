/*
 * Keeps the set of interactions in progress and logs only real changes to it. beginInteraction and
 * endInteraction lock the shared register and call begin or end on the value inside. Since it is a
 * set and not a count, two begins of one id are undone by a single end.
 */
#include "InteractionTracking/InteractionTracker.h"

#include <algorithm>

#include "Logging/Logger.h"

namespace pelora {
namespace {

const Logger& logger() {
  static const Logger instance("InteractionTracking");
  return instance;
}

}  // namespace

std::string InteractionID::description() const {
  switch (kind) {
    case Kind::gesture: return "gesture:" + name;
    case Kind::slider: return "slider:" + name;
    case Kind::toggle: return "toggle:" + name;
  }
  return name;
}

void InteractionTracker::begin(const InteractionID& id) {
  if (active.contains(id)) return;
  logger().debug("%s Begin", id.description().c_str());
  active.insert(id);
}

void InteractionTracker::end(const InteractionID& id) {
  if (active.erase(id) > 0) logger().debug("%s End", id.description().c_str());
}

bool InteractionTracker::isActive(InteractionID::Kind kind) const {
  // Compares the kind and ignores the name: with only "slider:exposure" active, slider answers
  // true and gesture false.
  return std::any_of(active.begin(), active.end(), [kind](const InteractionID& id) { return id.kind == kind; });
}

Shared<InteractionTracker> interactionTracker() {
  return Shared<InteractionTracker>(SharedKey::inMemory("interactionTracker"), InteractionTracker{});
}

void beginInteraction(const Shared<InteractionTracker>& tracker, const InteractionID& id) {
  if (tracker.read([&](const InteractionTracker& current) { return current.isActive(id); })) return;
  tracker.withLock([&](InteractionTracker& current) { current.begin(id); });
}

void endInteraction(const Shared<InteractionTracker>& tracker, const InteractionID& id) {
  // Takes the lock without reading first; for an id not in progress, end changes nothing.
  tracker.withLock([&](InteractionTracker& current) { current.end(id); });
}

}  // namespace pelora
