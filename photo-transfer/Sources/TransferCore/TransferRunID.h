// The identifier of one copy run.
#pragma once

#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

// JSON: the bare UUID text.
struct TransferRunID {
  UUID uuid;

  // A new run's identifier, from a random UUID.
  static TransferRunID random() { return {UUID::random()}; }
  PELORA_SINGLE_VALUE(TransferRunID, uuid)
};

}  // namespace pelora

template <>
struct std::hash<pelora::TransferRunID> {
  std::size_t operator()(const pelora::TransferRunID& id) const noexcept { return id.uuid.hashValue(); }
};
