// The rows of the transfer ledger: one per run, per destination root of a
// run, per source file a run recorded and per copy of a source file in a
// destination root, each with its insert form (`Draft`) whose identifier the
// database may fill in. Also the column forms of the values they hold:
//
//   identifiers   TEXT, 36 lower-case characters (either case reads back)
//   dates         TEXT "yyyy-MM-dd HH:mm:ss.SSS" in UTC (also without fraction)
//   source URLs   TEXT, the URL's absolute string
//   roots, paths  TEXT, their raw text
//   enumerations  TEXT, the case's text exactly
//   errors        TEXT, the error's compact JSON
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "Coding/TaggedUUID.h"
#include "Database/ColumnEncodings.h"
#include "Database/EnumColumns.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/TableStatements.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsDatabase.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/DestinationFileWriterError.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/TransferEvents.h"
#include "URL/URL.h"

namespace pelora {

// A run that copies the files of a survey, or one that watches a folder.
enum class TransferRunKind { copy, watch };
PELORA_ENUM_TEXTS(TransferRunKind, {copy, "copy"}, {watch, "watch"})

enum class TransferSourceFileVerdict { copied, incomplete, skipped, failed };
PELORA_ENUM_TEXTS(TransferSourceFileVerdict, {copied, "copied"}, {incomplete, "incomplete"}, {skipped, "skipped"},
                  {failed, "failed"})

enum class TransferDestinationFileOutcome { created, alreadyPresent, differentFile, existingUnconfirmed, failed };
PELORA_ENUM_TEXTS(TransferDestinationFileOutcome, {created, "created"}, {alreadyPresent, "alreadyPresent"},
                  {differentFile, "differentFile"}, {existingUnconfirmed, "existingUnconfirmed"}, {failed, "failed"})

// A copy at its place on the destination: created, already present or
// there unconfirmed.
constexpr bool isInPlace(TransferDestinationFileOutcome outcome) {
  return outcome == TransferDestinationFileOutcome::created ||
         outcome == TransferDestinationFileOutcome::alreadyPresent ||
         outcome == TransferDestinationFileOutcome::existingUnconfirmed;
}

struct TransferRunTag;
struct TransferDestinationTag;
struct TransferSourceFileTag;
struct TransferDestinationFileTag;

// A run's row, identified by the run's own identifier.
template <class Key>
struct TransferRunRow {
  using ID = TaggedUUID<TransferRunTag>;
  using Record = TransferRunRow<ID>;
  using Draft = TransferRunRow<std::optional<ID>>;

  Key id{};
  TransferRunKind kind = TransferRunKind::copy;
  TransferRunStatus status = TransferRunStatus::running;
  Date startedAt;
  // None while the run goes on.
  std::optional<Date> endedAt;
  std::optional<std::int64_t> expectedFileCount;
  std::optional<std::string> tags;

  static constexpr std::string_view tableName = "transferRuns";
  static constexpr auto tableColumns() {
    using R = TransferRunRow;
    return std::tuple{column("id", &R::id).primaryKey(),      column("kind", &R::kind),
                      column("status", &R::status),           column("startedAt", &R::startedAt),
                      column("endedAt", &R::endedAt),         column("expectedFileCount", &R::expectedFileCount),
                      column("tags", &R::tags)};
  }
  bool operator==(const TransferRunRow&) const = default;
};
using TransferRun = TransferRunRow<TaggedUUID<TransferRunTag>>;

// One destination root of a run, with the arrival time taken when the run
// opened it (its date and offset stored apart).
template <class Key>
struct TransferDestinationRow {
  using ID = TaggedUUID<TransferDestinationTag>;
  using Record = TransferDestinationRow<ID>;
  using Draft = TransferDestinationRow<std::optional<ID>>;

  Key id{};
  TransferRun::ID runID;
  RootURL rootUrl;
  std::optional<Date> openedAt;
  std::optional<double> openedAtOffsetFromLocal;

  static constexpr std::string_view tableName = "transferDestinations";
  static constexpr auto tableColumns() {
    using R = TransferDestinationRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("runID", &R::runID), column("rootUrl", &R::rootUrl),
                      column("openedAt", &R::openedAt),
                      column("openedAtOffsetFromLocal", &R::openedAtOffsetFromLocal)};
  }
  bool operator==(const TransferDestinationRow&) const = default;
};
using TransferDestination = TransferDestinationRow<TaggedUUID<TransferDestinationTag>>;

// What identifies a source file across runs; columns of the source-file row.
struct TransferSourceFileIdentity {
  std::string fileName;
  std::int64_t byteCount = 0;
  std::optional<Date> modificationDate;

  static constexpr std::string_view tableName = "transferSourceFileIdentities";
  static constexpr auto tableColumns() {
    using R = TransferSourceFileIdentity;
    return std::tuple{column("fileName", &R::fileName), column("byteCount", &R::byteCount),
                      column("modificationDate", &R::modificationDate)};
  }
  bool operator==(const TransferSourceFileIdentity&) const = default;
};

// A source file's content hash; columns of the source-file row, both NULL
// for a file without one.
struct TransferSourceFileHash {
  ContentHash::Algorithm algorithm = ContentHash::Algorithm::sha256;
  std::string hex;

  static constexpr std::string_view tableName = "transferSourceFileHashes";
  static constexpr auto tableColumns() {
    using R = TransferSourceFileHash;
    return std::tuple{column("algorithm", &R::algorithm), column("hex", &R::hex)};
  }
  bool operator==(const TransferSourceFileHash&) const = default;
};

// One source file a run recorded. `url` is the file's own URL (a camera URL
// for camera sources).
template <class Key>
struct TransferSourceFileRow {
  using ID = TaggedUUID<TransferSourceFileTag>;
  using Record = TransferSourceFileRow<ID>;
  using Draft = TransferSourceFileRow<std::optional<ID>>;

  Key id{};
  TransferRun::ID runID;
  URL url = URL::fileURL("/", true);
  TransferSourceFileIdentity identity;
  std::optional<TransferSourceFileHash> hash;
  TransferSourceFileVerdict verdict = TransferSourceFileVerdict::copied;
  // The failure of a `failed` verdict.
  std::optional<FileCopyError> error;
  Date recordedAt;
  // Where the file was read from (`SourceOrigin::fileOrigin`); NULL in rows
  // written before origins were kept.
  std::optional<std::string> origin;

  static constexpr std::string_view tableName = "transferSourceFiles";
  static constexpr auto tableColumns() {
    using R = TransferSourceFileRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("runID", &R::runID),
                      column("url", &R::url),           columnGroup("identity", &R::identity),
                      columnGroup("hash", &R::hash),    column("verdict", &R::verdict),
                      column("error", &R::error),       column("recordedAt", &R::recordedAt),
                      column("origin", &R::origin)};
  }
  bool operator==(const TransferSourceFileRow&) const = default;
};
using TransferSourceFile = TransferSourceFileRow<TaggedUUID<TransferSourceFileTag>>;

// One copy of a source file in one destination root of its run.
template <class Key>
struct TransferDestinationFileRow {
  using ID = TaggedUUID<TransferDestinationFileTag>;
  using Record = TransferDestinationFileRow<ID>;
  using Draft = TransferDestinationFileRow<std::optional<ID>>;

  Key id{};
  TransferSourceFile::ID sourceFileID;
  TransferDestination::ID destinationID;
  RelativeURL relativeUrl;
  TransferDestinationFileOutcome outcome = TransferDestinationFileOutcome::created;
  // The failure of a `failed` outcome.
  std::optional<DestinationFileWriterError> error;
  std::optional<Date> arrivedAt;
  std::optional<double> arrivedAtOffsetFromLocal;

  static constexpr std::string_view tableName = "transferDestinationFiles";
  static constexpr auto tableColumns() {
    using R = TransferDestinationFileRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("sourceFileID", &R::sourceFileID),
                      column("destinationID", &R::destinationID),
                      column("relativeUrl", &R::relativeUrl),
                      column("outcome", &R::outcome),
                      column("error", &R::error),
                      column("arrivedAt", &R::arrivedAt),
                      column("arrivedAtOffsetFromLocal", &R::arrivedAtOffsetFromLocal)};
  }
  bool operator==(const TransferDestinationFileRow&) const = default;
};
using TransferDestinationFile = TransferDestinationFileRow<TaggedUUID<TransferDestinationFileTag>>;

// A source file's URL: its absolute string; a text that is no URL fails the
// row as corrupted data.
struct SourceURLColumnDecoder {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static URL decode(const ColumnValue& column);
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::TransferRunKind);
PELORA_TEXT_ENUM_COLUMN(pelora::TransferRunStatus);
PELORA_TEXT_ENUM_COLUMN(pelora::TransferSourceFileVerdict);
PELORA_TEXT_ENUM_COLUMN(pelora::TransferDestinationFileOutcome);
PELORA_TEXT_ENUM_COLUMN(pelora::ContentHash::Algorithm);
PELORA_JSON_COLUMN(pelora::FileCopyError);
PELORA_JSON_COLUMN(pelora::DestinationFileWriterError);

template <>
struct pelora::ColumnDecoder<pelora::URL> : pelora::SourceURLColumnDecoder {};
template <>
struct pelora::StatementBinding<pelora::URL> {
  static void bind(Statement& statement, int index, const URL& value) {
    statement.bindText(index, value.absoluteString());
  }
};
