/*
 * Writes the ledger's rows and rebuilds deliveries, placed copies and run summaries from them. The
 * functions work on the connection they are given and open no transaction, so it is the caller's
 * transaction that makes several statements one unit. Writing goes from the run to its
 * destinations, then to a source file and its copies, since later rows hold the identifiers of
 * earlier ones. Reading fetches the parent rows first, then their children by lists of
 * identifiers, and brings them together in hash maps. Verdicts and outcomes are translated in both
 * directions, so a new case needs a branch in each.
 */
#include "TransferDatabase/TransferLedgerStatements.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

// Lists of identifiers are bound in pieces of this many, well below
// SQLite's limit on the parameters of one statement.
constexpr std::size_t kIdentifiersPerStatement = 10'000;

// The date comes from the registered generator, so replacing that one dependency controls the
// start, end and recording dates written here.
Date now() { return dependency<DateGenerator>()(); }

// The form in which the identifier columns hold their values. SQLite compares these texts byte by
// byte, so an upper-case spelling would match no row.
std::string uuidText(const UUID& uuid) {
  auto text = formatDatabaseUUID(uuid);
  return std::string(text.data(), text.size());
}

template <class Row>
std::string placeholders() {
  // Counts columns and not members: a source file's row has nine entries, but its identity takes
  // three columns and its hash two, which makes twelve question marks. A width of 3 gives "(?, ?,
  // ?)".
  std::string text = "(";
  for (int i = 0; i < columnWidth<Row>(); ++i) text += i == 0 ? "?" : ", ?";
  return text + ")";
}

// Whatever is none of the three tested verdicts is stored as failed. A verdict added later needs
// its own test here, or it would be stored as a failure without an error, which `fileDeliveries`
// cannot read back.
TransferSourceFileVerdict storedVerdict(const FileDelivery::Verdict& verdict) {
  using V = FileDelivery::Verdict;
  if (std::holds_alternative<V::Copied>(verdict.value)) return TransferSourceFileVerdict::copied;
  if (std::holds_alternative<V::Skipped>(verdict.value)) return TransferSourceFileVerdict::skipped;
  if (std::holds_alternative<V::Incomplete>(verdict.value)) return TransferSourceFileVerdict::incomplete;
  return TransferSourceFileVerdict::failed;
}

TransferDestinationFileOutcome storedOutcome(const DestinationCopyResult::Outcome& outcome) {
  using O = DestinationCopyResult::Outcome;
  if (std::holds_alternative<O::Created>(outcome.value)) return TransferDestinationFileOutcome::created;
  if (std::holds_alternative<O::AlreadyPresent>(outcome.value)) return TransferDestinationFileOutcome::alreadyPresent;
  if (std::holds_alternative<O::DifferentFile>(outcome.value)) return TransferDestinationFileOutcome::differentFile;
  if (std::holds_alternative<O::ExistingUnconfirmed>(outcome.value))
    return TransferDestinationFileOutcome::existingUnconfirmed;
  // The remaining case, as with verdicts; a copy stored as failed needs its error to be readable
  // again.
  return TransferDestinationFileOutcome::failed;
}

// The two columns only make sense together, so a date without its offset, or the reverse, counts
// as no arrival time.
std::optional<ArrivalTime> arrival(const std::optional<Date>& date, const std::optional<double>& offset) {
  if (!date || !offset) return std::nullopt;
  return ArrivalTime{*date, *offset};
}

// Stable sorting by a path key in canonical code-point order.
template <class T, class Key>
void sortByPath(std::vector<T>& values, Key key) {
  // Each key is normalized once, not anew in every comparison. An "é" stored as one code point and
  // one stored as "e" with a combining accent get equal keys and keep their given order;
  // unnormalized, one would sort after "z" and the other next to "e". Comparing UTF-8 bytes gives
  // the same order as comparing code points.
  std::vector<std::pair<std::string, T>> keyed;
  keyed.reserve(values.size());
  // `std::move` is only a cast here: the value is moved inside `emplace_back`, after its key has
  // been computed.
  for (auto& value : values) keyed.emplace_back(nfcNormalized(key(value)), std::move(value));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  values.clear();
  for (auto& [path, value] : keyed) values.push_back(std::move(value));
}

// Splits the identifiers into lists for one statement each, in their given order: 25,000 become
// pieces of 10,000, 10,000 and 5,000. An empty input gives no piece at all, so a loop over the
// pieces then runs no statement.
template <class ID>
std::vector<std::vector<DatabaseValue>> identifierPieces(const std::vector<ID>& ids) {
  std::vector<std::vector<DatabaseValue>> pieces;
  for (std::size_t start = 0; start < ids.size(); start += kIdentifiersPerStatement) {
    std::vector<DatabaseValue> piece;
    for (std::size_t i = start; i < std::min(ids.size(), start + kIdentifiersPerStatement); ++i)
      piece.emplace_back(uuidText(ids[i].rawValue));
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writes

TransferRun::ID insertRun(Connection& connection, TransferRunKind kind, const TransferOpened& opening,
                          std::optional<std::int64_t> expectedFileCount, std::optional<std::string> tags) {
  TransferRun::ID id(opening.runID.uuid);
  // The run's row goes in first, because the destinations refer to it by foreign key. It takes the
  // identifier the opening brought along, by which later deliveries name their run.
  insert(connection, TransferRun{id, kind, TransferRunStatus::running, now(), std::nullopt, expectedFileCount,
                                 std::move(tags)});
  std::vector<TransferDestination::Draft> destinations;
  for (const auto& destination : opening.destinations) {
    TransferDestination::Draft row{std::nullopt, id, destination.root, std::nullopt, std::nullopt};
    // Both columns are set or both stay NULL, which is what reading the time back requires.
    if (destination.openedAt) {
      row.openedAt = destination.openedAt->date;
      row.openedAtOffsetFromLocal = destination.openedAt->offsetFromLocal;
    }
    destinations.push_back(std::move(row));
  }
  insertRows(connection, destinations);
  return id;
}

TransferSourceFile::ID insertFileDelivery(Connection& connection, const FileDelivery& delivery) {
  TransferRun::ID runID(delivery.runID.uuid);
  TransferSourceFile::Draft row;
  row.runID = runID;
  row.url = delivery.file.url();
  row.identity = {delivery.file.fileName(), delivery.file.byteCount, delivery.file.modificationDate};
  // Without a hash the whole group stays empty and both its columns are NULL.
  if (delivery.hash) row.hash = TransferSourceFileHash{ContentHash::Algorithm::sha256, delivery.hash->hex()};
  row.verdict = storedVerdict(delivery.verdict);
  // `fileDeliveries` needs this error to rebuild a failed verdict.
  if (const auto* error = delivery.verdict.error()) row.error = *error;
  row.recordedAt = now();
  row.origin = delivery.origin;

  // The draft has no identifier, so the database makes one, and RETURNING hands it back for the
  // copies to refer to. The text is the same for each source file, so the cached statement can be
  // used again for the next.
  auto statement = connection.cachedStatement(
      "INSERT INTO " + quoteIdentifier(TransferSourceFile::tableName) + " (" +
      detail::quotedColumnList(TableColumns<TransferSourceFile::Draft>::allColumns()) + ") VALUES " +
      placeholders<TransferSourceFile::Draft>() + " RETURNING \"id\"");
  // SQLite numbers its parameters from 1.
  bindColumns(*statement, 1, row);
  if (!statement->step()) throw TransferRecordingError::rowNotInserted();
  RowReader reader(*statement);
  auto id = reader.decodeRow<TransferSourceFile::ID>();
  // The identifier is decoded before this loop, since a row's columns are valid only until the
  // next step. Stepping to the end finishes the insert; a statement left standing on a row still
  // counts as running and can hinder the commit.
  while (statement->step()) {
  }
  // A file with no copies needs no look at the run's destinations.
  if (delivery.destinations.empty()) return id;

  // Maps the raw text of each root the run opened to its row. Roots are matched by exact text, so
  // a delivery must spell a root as the opening did. If a run holds the same root twice, the first
  // row fetched is used.
  std::map<std::string, TransferDestination::ID> destinationOfRoot;
  for (const auto& destination :
       Select<TransferDestination>::all().where("\"runID\" = ?", runID).fetchAll(connection))
    destinationOfRoot.try_emplace(destination.rootUrl.rawValue(), destination.id);
  std::vector<TransferDestinationFile::Draft> copies;
  for (const auto& destination : delivery.destinations) {
    auto found = destinationOfRoot.find(destination.root.rawValue());
    // The source file's row is already inserted at this point. Only the rollback of the caller's
    // transaction removes it again, so this function must run inside one.
    if (found == destinationOfRoot.end()) throw TransferRecordingError::destinationNotInRun(destination.root);
    TransferDestinationFile::Draft copy{std::nullopt, id, found->second, destination.url,
                                        storedOutcome(destination.outcome), std::nullopt, std::nullopt, std::nullopt};
    if (const auto* error = destination.outcome.error()) copy.error = *error;
    if (destination.arrived) {
      copy.arrivedAt = destination.arrived->date;
      copy.arrivedAtOffsetFromLocal = destination.arrived->offsetFromLocal;
    }
    copies.push_back(std::move(copy));
  }
  insertRows(connection, copies);
  return id;
}

void closeRun(Connection& connection, const TransferRun::ID& runID, TransferRunStatus status) {
  // The condition on the old status lets a run be closed once: a second call matches no row, which
  // is no error, and the first status and end date stand.
  connection.execute(R"(UPDATE "transferRuns" SET "status" = ?, "endedAt" = ? WHERE "id" = ? AND "status" = ?)",
                     std::string(enumText(status)), now(), runID, std::string(enumText(TransferRunStatus::running)));
}

std::vector<RootURL> rootsOfRunningRuns(Connection& connection) {
  // DISTINCT compares the stored text, so two spellings of one folder come back as two roots.
  const auto texts = connection.fetchAll<std::string>(
      R"(SELECT DISTINCT d."rootUrl" FROM "transferDestinations" AS d JOIN "transferRuns" AS r ON r."id" = d."runID" )"
      R"(WHERE r."status" = ? ORDER BY d."rootUrl")",
      std::string(enumText(TransferRunStatus::running)));
  std::vector<RootURL> roots;
  // A text that does not form a root is passed over, so that the other roots are still returned.
  for (const auto& text : texts)
    if (auto root = RootURL::fromRawValue(text)) roots.push_back(std::move(*root));
  return roots;
}

// A run still running at launch was cut off by the end of the process that
// copied: it did not complete, so it ends as cancelled.
void closeInterruptedRuns(Connection& connection) {
  // One date is bound for the whole statement, so all runs closed by it share the same end.
  connection.execute(R"(UPDATE "transferRuns" SET "status" = ?, "endedAt" = ? WHERE "status" = ?)",
                     std::string(enumText(TransferRunStatus::cancelled)), now(),
                     std::string(enumText(TransferRunStatus::running)));
}

// ---------------------------------------------------------------------------
// Rebuilding deliveries

std::vector<FileDelivery> fileDeliveries(Connection& connection, const std::vector<TransferSourceFile>& rows) {
  using Copy = std::tuple<TransferDestinationFile, RootURL>;
  // Collects the copies by source file. The destination's root is fetched along with each copy,
  // because the copy's own row holds only the destination's identifier.
  std::unordered_map<TransferSourceFile::ID, std::vector<Copy>> copiesOf;
  std::vector<TransferSourceFile::ID> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  for (auto& piece : identifierPieces(ids)) {
    // One statement serves a whole piece: 25,000 files take three queries and not 25,000. The
    // selected columns must keep the order of `Copy`, first those of the copy's row and then the
    // root.
    SQLFragment statement = SQLQuery::from(TransferDestinationFile::tableName)
                                .join(TransferDestination::tableName,
                                      SQLFragment::column(TransferDestinationFile::tableName, "destinationID") +
                                          " = " + SQLFragment::column(TransferDestination::tableName, "id"))
                                .where(inList(SQLFragment::column(TransferDestinationFile::tableName, "sourceFileID"),
                                              piece))
                                .select({SQLFragment(Selection<TransferDestinationFile>::columnsOf(
                                                         TransferDestinationFile::tableName)
                                                         .sql()),
                                         SQLFragment::column(TransferDestination::tableName, "rootUrl")});
    for (auto& copy : fetchAll<Copy>(connection, statement))
      copiesOf[std::get<0>(copy).sourceFileID].push_back(std::move(copy));
  }

  // The deliveries come back ordered by source path, whatever the order of `rows`, which stays
  // unchanged because a copy is sorted.
  std::vector<TransferSourceFile> sorted = rows;
  sortByPath(sorted, [](const TransferSourceFile& row) { return row.url.path(); });

  std::vector<FileDelivery> deliveries;
  deliveries.reserve(sorted.size());
  for (const auto& row : sorted) {
    // One unreadable row fails the whole call with that row's identifier; the file is not silently
    // left out.
    auto unreadable = [&] { return TransferRecordingError::unreadable(row.id); };
    auto file = SourceFile::fromURL(row.url, row.identity.byteCount, row.identity.modificationDate);
    if (!file) throw unreadable();
    std::optional<ContentHash> hash;
    if (row.hash) {
      hash = ContentHash::fromHex(row.hash->hex);
      // A stored hash that does not parse is an error, as otherwise the file would pass for one
      // that never had a hash.
      if (!hash) throw unreadable();
    }
    // A file without copies gets an empty list from the map. The list is moved out, so `rows`
    // should hold each file once: a second entry would come back without its copies.
    std::vector<Copy> copies = std::move(copiesOf[row.id]);
    sortByPath(copies, [](const Copy& copy) { return std::get<1>(copy).path(); });
    std::vector<FileDelivery::Destination> destinations;
    for (auto& [copy, root] : copies) {
      using O = DestinationCopyResult::Outcome;
      O outcome = O::created();
      switch (copy.outcome) {
        case TransferDestinationFileOutcome::created: outcome = O::created(); break;
        case TransferDestinationFileOutcome::alreadyPresent: outcome = O::alreadyPresent(); break;
        case TransferDestinationFileOutcome::differentFile: outcome = O::differentFile(); break;
        case TransferDestinationFileOutcome::existingUnconfirmed: outcome = O::existingUnconfirmed(); break;
        case TransferDestinationFileOutcome::failed:
          // A failure cannot be rebuilt without its reason, so a failed row with a NULL error is
          // unreadable. The same holds for the verdict below.
          if (!copy.error) throw unreadable();
          outcome = O::failed(*copy.error);
          break;
      }
      destinations.push_back(
          {std::move(root), copy.relativeUrl, std::move(outcome), arrival(copy.arrivedAt, copy.arrivedAtOffsetFromLocal)});
    }
    using V = FileDelivery::Verdict;
    V verdict = V::copied();
    switch (row.verdict) {
      case TransferSourceFileVerdict::copied: verdict = V::copied(); break;
      case TransferSourceFileVerdict::incomplete: verdict = V::incomplete(); break;
      case TransferSourceFileVerdict::skipped: verdict = V::skipped(); break;
      case TransferSourceFileVerdict::failed:
        if (!row.error) throw unreadable();
        verdict = V::failed(*row.error);
        break;
    }
    FileDelivery& delivery = deliveries.emplace_back(TransferRunID{row.runID.rawValue}, std::move(*file), std::move(hash),
                                                     std::move(destinations), std::move(verdict));
    // The origin is set separately, as it is not among the constructor's arguments; a NULL column
    // leaves it empty.
    delivery.origin = row.origin;
  }
  return deliveries;
}

Select<TransferSourceFile> sourceFilesMatching(const FileIdentity& identity) {
  // The date is compared with IS, because "= NULL" is true for no row in SQL. With IS, a file
  // without a date finds the rows without a date, and a given date matches as it would with "=".
  return Select<TransferSourceFile>::all().where(
      R"("fileName" = ? AND "byteCount" = ? AND "modificationDate" IS ?)", identity.fileName, identity.byteCount,
      identity.modificationDate);
}

Select<TransferSourceFile> sourceFilesMatching(const ContentHash& hash) {
  // The algorithm is compared as well, so equal digits stored under another algorithm do not
  // match.
  return Select<TransferSourceFile>::all().where(R"("hex" = ? AND "algorithm" = ?)", hash.hex(),
                                                 std::string(enumText(ContentHash::Algorithm::sha256)));
}

// ---------------------------------------------------------------------------
// Delivered files and run summaries

SQLFragment deliveredOutcomeCondition() {
  // These are the outcomes that `isInPlace` accepts; the two lists have to change together, or
  // queries and code would disagree on which copies are in place.
  std::vector<DatabaseValue> outcomes;
  for (auto outcome : {TransferDestinationFileOutcome::created, TransferDestinationFileOutcome::alreadyPresent,
                       TransferDestinationFileOutcome::existingUnconfirmed})
    outcomes.emplace_back(std::string(enumText(outcome)));
  return inList(SQLFragment::column(TransferDestinationFile::tableName, "outcome"), outcomes);
}

// Only builds the statement; running it is left to the caller. Both run and root are needed to
// pick the destination, since each run has its own row for the same root. The columns are selected
// in the order in which `DeliveredFile` declares them.
SQLFragment deliveredFiles(const TransferRun::ID& runID, const RootURL& root) {
  const auto files = TransferDestinationFile::tableName;
  const auto destinations = TransferDestination::tableName;
  return SQLQuery::from(files)
      .join(destinations, SQLFragment::column(files, "destinationID") + " = " + SQLFragment::column(destinations, "id"))
      .where(allOf({allOf({SQLFragment::column(destinations, "runID") + " = " +
                               SQLFragment::value(uuidText(runID.rawValue)),
                           SQLFragment::column(destinations, "rootUrl") + " = " + SQLFragment::value(root.rawValue())}),
                    deliveredOutcomeCondition()}))
      .select({SQLFragment::column(files, "relativeUrl"), SQLFragment::column(files, "outcome"),
               SQLFragment::column(files, "sourceFileID")});
}

std::vector<PlacedCopy> placedCopies(Connection& connection, const RootURL& root) {
  const auto files = TransferDestinationFile::tableName;
  const auto destinations = TransferDestination::tableName;
  const auto sources = TransferSourceFile::tableName;
  // The search is not limited to one run, so a path that several runs delivered to appears once
  // for each of them, in no fixed order. The source file is joined in for the identity and origin,
  // which the copy's row lacks.
  SQLFragment statement =
      SQLQuery::from(files)
          .join(destinations, SQLFragment::column(files, "destinationID") + " = " + SQLFragment::column(destinations, "id"))
          .join(sources, SQLFragment::column(files, "sourceFileID") + " = " + SQLFragment::column(sources, "id"))
          .where(allOf({SQLFragment::column(destinations, "rootUrl") + " = " + SQLFragment::value(root.rawValue()),
                        deliveredOutcomeCondition()}))
          .select({SQLFragment::column(files, "relativeUrl"), SQLFragment::column(sources, "fileName"),
                   SQLFragment::column(sources, "byteCount"), SQLFragment::column(sources, "modificationDate"),
                   SQLFragment::column(sources, "origin")});
  std::vector<PlacedCopy> copies;
  // The tuple's types follow the order of the selected columns; a change to one list needs the
  // same change in the other.
  for (auto& [path, name, byteCount, modified, origin] :
       fetchAll<std::tuple<RelativeURL, std::string, std::int64_t, std::optional<Date>, std::optional<std::string>>>(
           connection, statement))
    copies.push_back({std::move(path), FileIdentity{std::move(name), byteCount, modified}, std::move(origin)});
  return copies;
}

Select<TransferRun> finishedRunsQuery() {
  // Sorting the stored text sorts by time, newest first, because the date format runs from year
  // down to milliseconds in fixed widths.
  return Select<TransferRun>::all()
      .where("\"status\" != ?", std::string(enumText(TransferRunStatus::running)))
      .orderBy("\"startedAt\" DESC");
}

std::vector<TransferRunSummary> fetchRunSummaries(Connection& connection) {
  // `makeRunSummaries` keeps the order of the runs it is given, so the sorting done here carries
  // over to the summaries.
  return makeRunSummaries(connection, Select<TransferRun>::all().orderBy("\"startedAt\" DESC").fetchAll(connection));
}

std::optional<TransferRunSummary> fetchRunSummary(Connection& connection, const TransferRun::ID& runID) {
  // The identifier is the primary key, so there is at most one summary, and none for an unknown
  // run.
  auto summaries =
      makeRunSummaries(connection, Select<TransferRun>::all().where("\"id\" = ?", runID).fetchAll(connection));
  if (summaries.empty()) return std::nullopt;
  return std::move(summaries.front());
}

// Gathers the roots and file counts of all runs with two statements per piece of identifiers, then
// builds one summary per run in the given order. The number of queries thus grows with the pieces
// and not with the runs.
std::vector<TransferRunSummary> makeRunSummaries(Connection& connection, const std::vector<TransferRun>& runs) {
  std::vector<TransferRun::ID> ids;
  for (const auto& run : runs) ids.push_back(run.id);
  std::unordered_map<TransferRun::ID, std::vector<RootURL>> rootsOf;
  std::unordered_map<TransferRun::ID, std::int64_t> counts;
  auto pieces = identifierPieces(ids);
  if (pieces.empty()) pieces.emplace_back();  // the statements run, and find nothing
  for (const auto& piece : pieces) {
    SQLFragment destinations =
        SQLQuery::from(TransferDestination::tableName)
            .where(inList(SQLFragment::column(TransferDestination::tableName, "runID"), piece))
            .select({SQLFragment(Selection<TransferDestination>::columnsOf(TransferDestination::tableName).sql())});
    for (auto& destination : fetchAll<TransferDestination>(connection, destinations))
      rootsOf[destination.runID].push_back(std::move(destination.rootUrl));
    // Grouping yields no row for a run without source files; such a run is missing from `counts`
    // and gets 0 below.
    SQLFragment counting = SQLQuery::from(TransferSourceFile::tableName)
                               .where(inList(SQLFragment::column(TransferSourceFile::tableName, "runID"), piece))
                               .groupBy({SQLFragment::column(TransferSourceFile::tableName, "runID")})
                               .select({SQLFragment::column(TransferSourceFile::tableName, "runID"),
                                        SQLFragment("count(" +
                                                    SQLFragment::column(TransferSourceFile::tableName, "id").text +
                                                    ")")});
    // Run identifiers are distinct, so each falls into a single piece and its count arrives whole;
    // it is assigned, not added up.
    for (auto& [run, count] : fetchAll<std::tuple<TransferRun::ID, std::int64_t>>(connection, counting))
      counts[run] = count;
  }
  std::vector<TransferRunSummary> summaries;
  for (const auto& run : runs) {
    // A run without destinations gets an empty list from the map.
    std::vector<RootURL> roots = rootsOf[run.id];
    sortByPath(roots, [](const RootURL& root) { return root.path(); });
    auto count = counts.find(run.id);
    summaries.push_back({run, std::move(roots), count == counts.end() ? 0 : count->second});
  }
  return summaries;
}

}  // namespace pelora
