/*
 * Defines the shared audition value, empty until a holder sets it, with the template instantiation
 * and hash that go with it.
 */
#include "AuditionModel/Audition.h"

namespace pelora {

Shared<std::optional<Audition>> sharedAudition() {
  return Shared<std::optional<Audition>>(SharedKey::inMemory("audition"), std::nullopt);
}

PELORA_SHARED_INSTANTIATE(std::optional<Audition>)

}  // namespace pelora

std::size_t std::hash<pelora::Audition>::operator()(const pelora::Audition& audition) const noexcept {
  return pelora::hashValue(audition);
}
