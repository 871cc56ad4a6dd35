/*
 * Mirrors the library's album tree, cut down to the project's assets, into two tables. Two inputs
 * feed it: an observed query delivers the asset identifiers through a stream to the loop in run,
 * and a separate task delivers the library's lists. Both store their input on the actor and then
 * call writeCollections, which combines the latest of each and skips the write when the result is
 * the one last written. The write itself builds a pruned tree, flattens it into rows and compares
 * them with the stored ones.
 */
#include "ProjectModel/Browsing/PhotosLibraryObserver.h"

#include <algorithm>
#include <exception>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "DatabaseTables/SQLFragment.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

// SQLite limits the number of bound parameters of one statement; the rows
// of a large library go in several statements of this many rows.
constexpr std::size_t kRowsPerInsert = 500;

// Works from the leaves up: a node's set is its own assets joined with those of its kept children.
// A folder without assets of its own over albums {a, b} and {b, c} gets {a, b, c}.
std::optional<PhotosCollection::Node> buildNode(const PhotosLibraryCollection& collection) {
  PhotosCollection::Node node{collection, collection.assetLocalIdentifiers, {}};
  for (const auto& child : collection.children) {
    if (auto childNode = buildNode(child)) {
      node.assetLocalIdentifiers.insert(childNode->assetLocalIdentifiers.begin(),
                                        childNode->assetLocalIdentifiers.end());
      node.children.push_back(std::move(*childNode));
    }
  }
  // Tested after the children are merged in, so a folder is dropped only when nothing below it
  // holds an asset either.
  if (node.assetLocalIdentifiers.empty()) return std::nullopt;
  return node;
}

// Appends a node before its children. Rows are inserted in this order, so a parent is in the same
// statement as its child or an earlier one, as the foreign key on parentLocalIdentifier needs.
void flatten(const PhotosCollection::Node& node, const std::optional<PhotosCollectionLocalIdentifier>& parent,
             std::vector<PhotosCollection>& collections, std::vector<PhotosCollectionAsset>& assets) {
  const auto& collection = node.collection;
  // The size is read before the row is appended, so positions run 0, 1, 2 and so on across all
  // top-level trees.
  collections.push_back({collection.localIdentifier, parent, collection.title, collection.kind,
                         static_cast<std::int64_t>(collections.size())});
  for (const auto& asset : node.assetLocalIdentifiers) assets.push_back({collection.localIdentifier, asset});
  for (const auto& child : node.children) flatten(child, collection.localIdentifier, collections, assets);
}

// Inserts `rows` in statements of at most kRowsPerInsert rows each.
template <TableRecord T>
void insertAll(Connection& connection, const std::vector<T>& rows) {
  const auto& columns = TableColumns<T>::allColumns();
  std::string names, placeholders;
  for (const auto& column : columns) {
    names += (names.empty() ? "" : ", ") + quoteIdentifier(column);
    placeholders += placeholders.empty() ? "?" : ", ?";
  }
  // 1200 rows go in as 500, 500 and 200. The full batches share one SQL text, so the cached
  // statement can serve them again; an empty vector runs no statement.
  for (std::size_t start = 0; start < rows.size(); start += kRowsPerInsert) {
    std::size_t end = std::min(rows.size(), start + kRowsPerInsert);
    std::string sql = "INSERT INTO " + quoteIdentifier(T::tableName) + " (" + names + ") VALUES ";
    for (std::size_t i = start; i < end; ++i) sql += (i == start ? "(" : ", (") + placeholders + ")";
    auto statement = connection.cachedStatement(sql);
    int index = 1;
    // The parameters are numbered through the whole statement: bindColumns returns the index at
    // which the next row continues.
    for (std::size_t i = start; i < end; ++i) index = bindColumns(*statement, index, rows[i]);
    statement->execute();
  }
}

}  // namespace

// Several import items may name the same asset; the set keeps it once.
std::set<PhotosAssetLocalIdentifier> projectAssetIdentifiers(Connection& connection) {
  auto identifiers = connection.fetchAll<PhotosAssetLocalIdentifier>(
      "SELECT assetLocalIdentifier FROM importItems WHERE assetLocalIdentifier IS NOT NULL");
  return {identifiers.begin(), identifiers.end()};
}

void writePhotosCollections(Connection& connection, const std::vector<PhotosLibraryCollection>& restricted) {
  std::vector<PhotosCollection> collections;
  std::vector<PhotosCollectionAsset> assets;
  for (const auto& collection : restricted)
    if (auto node = buildNode(collection)) flatten(*node, std::nullopt, collections, assets);

  // The order must match that of flatten, because the two vectors are compared element by element.
  auto stored = Select<PhotosCollection>::all().orderBy("\"position\"").fetchAll(connection);
  // The comparison covers parent, title, kind and position, so a rename or a reordering alone also
  // leads to the full rewrite below.
  if (stored == collections) {
    auto storedAssets = Select<PhotosCollectionAsset>::all().fetchAll(connection);
    std::set<PhotosCollectionAsset> before(storedAssets.begin(), storedAssets.end());
    std::set<PhotosCollectionAsset> after(assets.begin(), assets.end());
    for (const auto& pair : before) {
      if (after.contains(pair)) continue;
      connection.execute(
          "DELETE FROM \"photosCollectionAssets\" WHERE \"collectionLocalIdentifier\" = ? AND "
          "\"assetLocalIdentifier\" = ?",
          pair.collectionLocalIdentifier, pair.assetLocalIdentifier);
    }
    std::vector<PhotosCollectionAsset> added;
    for (const auto& pair : assets)
      if (!before.contains(pair)) added.push_back(pair);
    insertAll(connection, added);
    return;
  }
  // Memberships go first and come back last, since they refer to the collections.
  connection.execute("DELETE FROM \"photosCollectionAssets\"");
  connection.execute("DELETE FROM \"photosCollections\"");
  insertAll(connection, collections);
  insertAll(connection, assets);
}

// The constructor is private so that each observer is owned by a shared_ptr, which weak_from_this
// in assetsChanged depends on.
std::shared_ptr<PhotosLibraryObserver> PhotosLibraryObserver::make(Database database) {
  return std::shared_ptr<PhotosLibraryObserver>(
      new PhotosLibraryObserver(std::move(database), dependency<PhotosLibraryClient>()));
}

PhotosLibraryObserver::PhotosLibraryObserver(Database database, PhotosLibraryClient client)
    : database_(std::move(database)), photosLibraryClient_(std::move(client)) {}

// Cancels without waiting: the last reference may be the one the library task has locked, and the
// task would then wait for itself.
PhotosLibraryObserver::~PhotosLibraryObserver() {
  if (libraryTask_) libraryTask_->cancel();
}

void PhotosLibraryObserver::run() {
  using Identifiers = std::set<PhotosAssetLocalIdentifier>;
  // Each element is the complete set of identifiers, so when the loop falls behind only the newest
  // one is worth keeping.
  auto [stream, continuation] = AsyncStream<Identifiers>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  ObservationToken token =
      ValueObservation<Identifiers>([](Connection& connection) { return projectAssetIdentifiers(connection); })
          .removingDuplicates()
          .start(
              database_, [](std::function<void()> deliver) { deliver(); },
              [continuation](const Identifiers& identifiers) { continuation.yield(identifiers); },
              [continuation](std::exception_ptr error) { continuation.finish(std::move(error)); });
  actor_.run([&] {
    try {
      while (auto identifiers = stream.next()) assetsChanged(std::move(*identifiers));
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
      logger_.error("observation failed: %s", error.what());
    }
    // Reached after a normal end, a cancellation and a logged error alike, so the library task
    // does not outlive the loop.
    stopLibraryTask();
  });
}

void PhotosLibraryObserver::stopLibraryTask() {
  if (!libraryTask_) return;
  // The handle is moved out and the member emptied before the wait, because other work can enter
  // the actor during it.
  auto task = std::move(*libraryTask_);
  libraryTask_.reset();
  task.cancel();
  // Waiting leaves the actor, so a list the task is handing over can finish;
  // after this nothing of the observer runs on.
  task.wait();
}

void PhotosLibraryObserver::assetsChanged(std::set<PhotosAssetLocalIdentifier> identifiers) {
  actor_.run([&] {
    localIdentifiers_ = std::move(identifiers);
    // Without a running task the authorization is asked again at each change of the assets, so
    // access granted later is noticed then. A task once started keeps running even if the assets
    // become empty.
    if (!localIdentifiers_.empty() && !libraryTask_) {
      auto status = photosLibraryClient_.authorizationStatus();
      if (status == PhotosAuthorizationStatus::authorized || status == PhotosAuthorizationStatus::limited) {
        // The task holds a weak reference and its own copy of the function, so it does not keep
        // the observer alive; it locks the observer just while handing over a list.
        std::weak_ptr<PhotosLibraryObserver> weak = weak_from_this();
        auto collections = photosLibraryClient_.collections;
        libraryTask_.emplace([weak, collections] {
          auto lists = collections();
          while (auto list = lists.next()) {
            if (auto self = weak.lock()) self->libraryChanged(std::move(*list));
          }
        });
      }
    }
    // Needed even when no task was started: the same library restricted to other assets gives
    // another tree.
    writeCollections();
  });
}

void PhotosLibraryObserver::libraryChanged(std::vector<PhotosLibraryCollection> library) {
  actor_.run([&] {
    library_ = std::move(library);
    writeCollections();
  });
}

void PhotosLibraryObserver::writeCollections() {
  std::vector<PhotosLibraryCollection> restricted;
  restricted.reserve(library_.size());
  for (const auto& collection : library_) restricted.push_back(collection.restricted(localIdentifiers_));
  // written_ is empty before the first write, and an empty optional equals no vector, so the first
  // call writes even an empty tree and clears leftover rows.
  if (written_ == restricted) return;
  written_ = restricted;
  try {
    database_.write([&](Connection& connection) { writePhotosCollections(connection, restricted); });
  } catch (const std::exception& error) {
    // Forgetting the failed tree lets the next call try again, even when the tree is the same.
    written_.reset();
    logger_.error("writing collections failed: %s", error.what());
  }
}

PhotosLibraryObserverClient PhotosLibraryObserverClient::liveValue() {
  return {.run = [] {
    // This local reference keeps the observer alive while run blocks; the database is looked up at
    // each call.
    auto observer = PhotosLibraryObserver::make(dependency<DefaultDatabaseKey>());
    observer->run();
  }};
}

PhotosLibraryObserverClient PhotosLibraryObserverClient::testValue() {
  return {.run = unimplemented<void()>("PhotosLibraryObserverClient.run")};
}

}  // namespace pelora
