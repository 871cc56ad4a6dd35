/*
 * Gives a destination's failure its message, its hash and its JSON form, each by branching on
 * which case the error holds. The message is built once, at construction; hashing and encoding go
 * back to the case and never use that text. Encoding writes a "kind" name with the case's own
 * fields, and decoding chooses the case by that name, so the two must agree on every spelling.
 */
#include "TransferCore/DestinationFileWriterError.h"

#include <system_error>

namespace pelora {

namespace {

// Takes `code` as an errno value: ENOENT, for example, gives the text for a missing file or
// directory.
std::string destinationErrorText(int code) { return std::generic_category().message(code); }

std::string describeDestinationError(const DestinationFileWriterError::Case& value) {
  using E = DestinationFileWriterError;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        // The closing `else` stands for `writeFailed`. A new case that has a `message` would
        // compile and be described as a failed write unless it gets a branch of its own.
        if constexpr (std::is_same_v<C, E::Abandoned>)
          return "The copy was abandoned before it was complete";
        else if constexpr (std::is_same_v<C, E::UnexpectedFileAppeared>)
          return "Another file appeared at the copy's name";
        else if constexpr (std::is_same_v<C, E::CloseFailed>)
          return "Could not close the copy: " + c.message;
        else if constexpr (std::is_same_v<C, E::FlushFailed>)
          return "Could not flush the copy to its device: " + destinationErrorText(c.code);
        else if constexpr (std::is_same_v<C, E::PromoteFailed>)
          return "Could not give the copy its name: " + destinationErrorText(c.code);
        else if constexpr (std::is_same_v<C, E::VerificationFailed>) {
          if (const auto* unreadable = std::get_if<E::Verification::Unreadable>(&c.verification.value))
            return "Could not read the copy back: " + unreadable->message;
          return "The copy read back differs from the source";
        } else
          return "Could not write the copy: " + c.message;
      },
      value);
}

}  // namespace

// The description reads the member `value_`, because the parameter has been moved from by then.
// This needs `value_` declared before `description_` in the class, as members are initialised in
// declaration order.
DestinationFileWriterError::DestinationFileWriterError(Case value)
    : value_(std::move(value)), description_(describeDestinationError(value_)) {}

void DestinationFileWriterError::hashInto(Hasher& hasher) const {
  // The case's position goes in first, so `closeFailed` and `writeFailed` with the same message
  // feed the hasher different input. Cases without a payload add nothing more.
  hasher.combineBits(value_.index());
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, CloseFailed> || std::is_same_v<C, WriteFailed>) hasher.combine(c.message);
        if constexpr (std::is_same_v<C, FlushFailed> || std::is_same_v<C, PromoteFailed>) hasher.combine(c.code);
        if constexpr (std::is_same_v<C, VerificationFailed>) {
          // The inner position separates a mismatch, which has no text, from an unreadable copy,
          // whose message follows.
          hasher.combineBits(c.verification.value.index());
          if (const auto* unreadable = std::get_if<Verification::Unreadable>(&c.verification.value))
            hasher.combine(unreadable->message);
        }
      },
      value_);
}

void Codable<DestinationFileWriterError>::encode(Encoder& encoder, const DestinationFileWriterError& error) {
  using E = DestinationFileWriterError;
  encoder.encodeEmptyObject();
  auto text = [&](std::string_view key, std::string_view value) {
    encoder.field(key, [&](Encoder& e) { e.encode(value); });
  };
  auto code = [&](std::int32_t value) {
    encoder.field("code", [&](Encoder& e) { e.encode(static_cast<std::int64_t>(value)); });
  };
  // `flushFailed` with code 5 becomes {"kind": "flushFailed", "code": 5}. The system's text for
  // the number is not stored.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, E::Abandoned>) {
          text("kind", "abandoned");
        } else if constexpr (std::is_same_v<C, E::UnexpectedFileAppeared>) {
          text("kind", "unexpectedFileAppeared");
        } else if constexpr (std::is_same_v<C, E::CloseFailed>) {
          text("kind", "closeFailed");
          text("message", c.message);
        } else if constexpr (std::is_same_v<C, E::FlushFailed>) {
          text("kind", "flushFailed");
          code(c.code);
        } else if constexpr (std::is_same_v<C, E::PromoteFailed>) {
          text("kind", "promoteFailed");
          code(c.code);
        } else if constexpr (std::is_same_v<C, E::VerificationFailed>) {
          text("kind", "verificationFailed");
          if (const auto* unreadable = std::get_if<E::Verification::Unreadable>(&c.verification.value)) {
            text("verification", "unreadable");
            text("message", unreadable->message);
          } else {
            text("verification", "mismatch");
          }
        } else {
          text("kind", "writeFailed");
          text("message", c.message);
        }
      },
      error.value());
}

DestinationFileWriterError Codable<DestinationFileWriterError>::decode(const Decoder& decoder) {
  using E = DestinationFileWriterError;
  if (decoder.kind() != Decoder::Kind::object) decoder.typeMismatch("a keyed object");
  auto text = [&](std::string_view key) {
    return decoder.field(key, [](const Decoder& d) { return d.decodeString(); });
  };
  auto code = [&] { return decoder.field("code", [](const Decoder& d) { return decodeValue<std::int32_t>(d); }); };
  // The kind is read first because it decides which other fields are asked for; `abandoned`, for
  // one, needs none.
  std::string kind = text("kind");
  if (kind == "abandoned") return E::abandoned();
  if (kind == "unexpectedFileAppeared") return E::unexpectedFileAppeared();
  if (kind == "closeFailed") return E::closeFailed(text("message"));
  if (kind == "flushFailed") return E::flushFailed(code());
  if (kind == "promoteFailed") return E::promoteFailed(code());
  if (kind == "writeFailed") return E::writeFailed(text("message"));
  if (kind == "verificationFailed") {
    // A second name picks the verification failure, and "message" is read only for "unreadable",
    // since a mismatch is written without one.
    std::string verification = text("verification");
    if (verification == "mismatch") return E::verificationFailed(E::Verification::mismatch());
    if (verification == "unreadable") return E::verificationFailed(E::Verification::unreadable(text("message")));
    decoder.field("verification", [&](const Decoder& d) -> int {
      d.fail(DecodingError::Kind::dataCorrupted, "No verification failure is named " + verification);
    });
  }
  decoder.field("kind", [&](const Decoder& d) -> int {
    d.fail(DecodingError::Kind::dataCorrupted, "No DestinationFileWriterError is named " + kind);
  });
  // Every known kind has returned by now, so this throw keeps the function from running off its
  // end without a value should the call above return.
  throw DecodingError(DecodingError::Kind::dataCorrupted, "kind", "No DestinationFileWriterError is named " + kind);
}

}  // namespace pelora
