// `LUTInput`: the bytes of a colour lookup table with its cube dimension
// (entries along each axis), as a lookup-table transform takes them.
#pragma once

#include <cstdint>

#include "Coding/Data.h"

namespace pelora {

struct LUTInput {
  Data cubeData;
  std::int64_t cubeDimension = 0;

  bool operator==(const LUTInput&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(cubeData);
    hasher.combine(cubeDimension);
  }
};

}  // namespace pelora
