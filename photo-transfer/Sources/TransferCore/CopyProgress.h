// One increment of a copy's progress: the bytes of one chunk read from the
// source, read back from a destination, or written to the destinations.
#pragma once

#include <cstdint>
#include <functional>

namespace pelora {

struct CopyProgress {
  enum class Kind {
    // After each chunk of the source is consumed.
    sourceRead,
    // After each chunk read back from a staged copy or an existing file.
    destinationRead,
    // After each chunk written: its size times the writers still healthy.
    destinationWritten,
  };

  Kind kind = Kind::sourceRead;
  std::int64_t byteCount = 0;

  static CopyProgress sourceRead(std::int64_t byteCount) { return {Kind::sourceRead, byteCount}; }
  static CopyProgress destinationRead(std::int64_t byteCount) { return {Kind::destinationRead, byteCount}; }
  static CopyProgress destinationWritten(std::int64_t byteCount) { return {Kind::destinationWritten, byteCount}; }

  bool operator==(const CopyProgress&) const = default;
};

// Called synchronously on the copying task, once per chunk; may be empty.
using CopyProgressHandler = std::function<void(const CopyProgress&)>;

}  // namespace pelora
