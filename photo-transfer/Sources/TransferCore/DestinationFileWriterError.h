// Why one destination of a copy failed. Recorded on that destination's
// writer (the first failure wins) and never thrown across destinations;
// the ledger stores it with a failed destination copy.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

// JSON: an object whose "kind" names the case, then "verification" where
// present, then "message" or "code": {"kind": "abandoned"},
// {"kind": "flushFailed", "code": 5}, {"kind": "verificationFailed",
// "verification": "unreadable", "message": "..."}. An unknown kind fails to
// decode with "No DestinationFileWriterError is named <kind>", an unknown
// verification with "No verification failure is named <text>".
class DestinationFileWriterError : public std::exception {
 public:
  // How reading a staged copy back failed to confirm it.
  struct Verification {
    // The copy read back with another digest, or changed size while read.
    struct Mismatch {
      bool operator==(const Mismatch&) const = default;
    };
    // The copy could not be opened, measured, read or closed.
    struct Unreadable {
      std::string message;
      bool operator==(const Unreadable&) const = default;
    };
    std::variant<Mismatch, Unreadable> value;

    static Verification mismatch() { return {Mismatch{}}; }
    static Verification unreadable(std::string message) { return {Unreadable{std::move(message)}}; }
    bool operator==(const Verification&) const = default;
  };

  // The copy stopped (source failure or cancellation) before this
  // destination was promoted.
  struct Abandoned {
    bool operator==(const Abandoned&) const = default;
  };
  // A file was at the final name when the copy was to be promoted; it is
  // left as it is.
  struct UnexpectedFileAppeared {
    bool operator==(const UnexpectedFileAppeared&) const = default;
  };
  struct CloseFailed {
    std::string message;
    bool operator==(const CloseFailed&) const = default;
  };
  // Forcing the copy to its device failed with this error number.
  struct FlushFailed {
    std::int32_t code = 0;
    bool operator==(const FlushFailed&) const = default;
  };
  // Renaming the copy to its final name failed with this error number.
  struct PromoteFailed {
    std::int32_t code = 0;
    bool operator==(const PromoteFailed&) const = default;
  };
  struct VerificationFailed {
    Verification verification;
    bool operator==(const VerificationFailed&) const = default;
  };
  // The staging file or its folder could not be created, or a write failed.
  struct WriteFailed {
    std::string message;
    bool operator==(const WriteFailed&) const = default;
  };
  using Case = std::variant<Abandoned, UnexpectedFileAppeared, CloseFailed, FlushFailed, PromoteFailed,
                            VerificationFailed, WriteFailed>;

  explicit DestinationFileWriterError(Case value);

  static DestinationFileWriterError abandoned() { return DestinationFileWriterError(Abandoned{}); }
  static DestinationFileWriterError unexpectedFileAppeared() {
    return DestinationFileWriterError(UnexpectedFileAppeared{});
  }
  static DestinationFileWriterError closeFailed(std::string message) {
    return DestinationFileWriterError(CloseFailed{std::move(message)});
  }
  static DestinationFileWriterError flushFailed(std::int32_t code) {
    return DestinationFileWriterError(FlushFailed{code});
  }
  static DestinationFileWriterError promoteFailed(std::int32_t code) {
    return DestinationFileWriterError(PromoteFailed{code});
  }
  static DestinationFileWriterError verificationFailed(Verification verification) {
    return DestinationFileWriterError(VerificationFailed{std::move(verification)});
  }
  static DestinationFileWriterError writeFailed(std::string message) {
    return DestinationFileWriterError(WriteFailed{std::move(message)});
  }

  const Case& value() const { return value_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const DestinationFileWriterError& a, const DestinationFileWriterError& b) {
    return a.value_ == b.value_;
  }
  // The case's position, then its payload.
  void hashInto(Hasher& hasher) const;

 private:
  Case value_;
  std::string description_;
};

template <>
struct Codable<DestinationFileWriterError> {
  static void encode(Encoder& encoder, const DestinationFileWriterError& error);
  static DestinationFileWriterError decode(const Decoder& decoder);
};

}  // namespace pelora
