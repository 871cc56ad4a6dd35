// What the ledger answers with beyond deliveries: the files a run delivered
// into one root (as the import engine reads them), summaries of recorded
// runs, and the errors of recording and reading back.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "Coding/Hashing.h"
#include "TransferDatabase/TransferLedgerRecords.h"

namespace pelora {

// One copy a run delivered into one destination root. The shape of a
// selection: no table of this name exists.
struct DeliveredFile {
  RelativeURL relativeUrl;
  TransferDestinationFileOutcome outcome = TransferDestinationFileOutcome::created;
  TransferSourceFile::ID sourceFileID;

  static constexpr std::string_view tableName = "deliveredFiles";
  static constexpr auto tableColumns() {
    using R = DeliveredFile;
    return std::tuple{column("relativeUrl", &R::relativeUrl), column("outcome", &R::outcome),
                      column("sourceFileID", &R::sourceFileID)};
  }
  bool operator==(const DeliveredFile&) const = default;
};

// One recorded run, its destination roots (by path) and how many source
// files it recorded.
struct TransferRunSummary {
  TransferRun run;
  std::vector<RootURL> destinations;
  std::int64_t fileCount = 0;
  bool operator==(const TransferRunSummary&) const = default;
};

// Why recording a delivery, or reading one back, failed. Hashed by the
// case's position, then its payload.
class TransferRecordingError : public std::exception {
 public:
  // Inserting a source-file row gave back no identifier.
  struct RowNotInserted {
    bool operator==(const RowNotInserted&) const = default;
  };
  // A delivery names a root its run did not open.
  struct DestinationNotInRun {
    RootURL root;
    bool operator==(const DestinationNotInRun&) const = default;
  };
  // A stored source-file row, or one of its copies, cannot be turned back
  // into a delivery.
  struct Unreadable {
    TransferSourceFile::ID sourceFileID;
    bool operator==(const Unreadable&) const = default;
  };
  using Case = std::variant<RowNotInserted, DestinationNotInRun, Unreadable>;

  explicit TransferRecordingError(Case value);
  static TransferRecordingError rowNotInserted() { return TransferRecordingError(RowNotInserted{}); }
  static TransferRecordingError destinationNotInRun(RootURL root) {
    return TransferRecordingError(DestinationNotInRun{std::move(root)});
  }
  static TransferRecordingError unreadable(TransferSourceFile::ID id) { return TransferRecordingError(Unreadable{id}); }

  const Case& value() const { return value_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const TransferRecordingError& a, const TransferRecordingError& b) {
    return a.value_ == b.value_;
  }
  void hashInto(Hasher& hasher) const;

 private:
  Case value_;
  std::string description_;
};

}  // namespace pelora

template <>
struct std::hash<pelora::TransferRecordingError> {
  std::size_t operator()(const pelora::TransferRecordingError& error) const noexcept {
    return pelora::hashValue(error);
  }
};
