// An audition shows photos without the edits it compares against. One runs
// for the whole application or none does; how it was started decides how it
// ends (a held key ends it on release, a command toggles it).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "SharedState/Shared.h"

namespace pelora {

enum class AuditionTrigger { hold, toggle };
PELORA_ENUM_TEXTS(AuditionTrigger, {hold, "hold"}, {toggle, "toggle"})

struct Audition {
  using Trigger = AuditionTrigger;
  Trigger trigger = Trigger::toggle;
  PELORA_RECORD(Audition, trigger)
};

// The audition in progress, in memory under "audition"; none at launch,
// never stored, one for every window of the process.
Shared<std::optional<Audition>> sharedAudition();

PELORA_SHARED_EXTERN(std::optional<Audition>)

}  // namespace pelora

template <>
struct std::hash<pelora::Audition> {
  std::size_t operator()(const pelora::Audition& audition) const noexcept;
};
