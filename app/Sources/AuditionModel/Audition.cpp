/*
 * Hands out the optional audition shared under one in-memory key, none by default.
 */
#include "AuditionModel/Audition.h"

namespace pelora {

Shared<std::optional<Audition>> sharedAudition() {
  return Shared<std::optional<Audition>>(SharedKey::inMemory("audition"), std::nullopt);
}

}  // namespace pelora
