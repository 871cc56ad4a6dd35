/*
 * Gives recording errors their text and hash, and decodes a source file's URL from its column. The
 * text is built once, in the constructor, so `what()` only hands out a pointer and cannot throw.
 */
#include "TransferDatabase/TransferLedgerResults.h"

namespace pelora {

namespace {

std::string describe(const TransferRecordingError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        // The branches are chosen at compile time because each case has different members; the
        // last one serves `Unreadable`.
        if constexpr (std::is_same_v<C, TransferRecordingError::RowNotInserted>)
          return "The transfer ledger did not insert a source file's row";
        else if constexpr (std::is_same_v<C, TransferRecordingError::DestinationNotInRun>)
          return "The transfer run has no destination " + c.root.rawValue();
        else
          return "The transfer ledger's source file " + c.sourceFileID.lowercaseString() + " cannot be read back";
      },
      value);
}

}  // namespace

// `value_` is declared before `description_` and so is initialized first; the text must be made
// from it, as the parameter has been moved from.
TransferRecordingError::TransferRecordingError(Case value) : value_(std::move(value)), description_(describe(value_)) {}

void TransferRecordingError::hashInto(Hasher& hasher) const {
  hasher.combineBits(value_.index());
  if (const auto* missing = std::get_if<DestinationNotInRun>(&value_)) hasher.combine(missing->root.rawValue());
  if (const auto* unreadable = std::get_if<Unreadable>(&value_)) hasher.combineBits(unreadable->sourceFileID.hashValue());
}

URL SourceURLColumnDecoder::decode(const ColumnValue& column) {
  if (auto url = URL::fromString(column.text())) return *url;
  // The cut at 64 can fall inside a multi-byte character, so the text is repaired after it.
  throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                            "Not a URL: \"" + repairedUTF8(column.text().substr(0, 64)) + "\"");
}

}  // namespace pelora
