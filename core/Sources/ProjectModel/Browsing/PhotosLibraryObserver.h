// The mirror of the photo library inside an open project: the albums and
// folders that hold at least one of the project's Photos assets, as a tree
// (`photosCollections`, listed depth-first with every folder before its
// contents) and their memberships (`photosCollectionAssets`, a folder
// listing the project assets of every album below it). Plain SQL over the
// project database can then show, look up and filter by them.
//
// `PhotosLibraryObserver` keeps the mirror current while the project is
// open: it watches the project's Photos asset identifiers (an observed
// query) and the library's album tree (a stream of the photo library
// client), and rewrites the tables whenever the tree restricted to the
// project's assets changes. Its writes are not undoable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"
#include "Database/Database.h"
#include "DatabaseTables/TableStatements.h"
#include "Logging/Logger.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

// A row of `photosCollections`.
struct PhotosCollection {
  PhotosCollectionLocalIdentifier localIdentifier;
  std::optional<PhotosCollectionLocalIdentifier> parentLocalIdentifier;
  std::string title;
  PhotosLibraryCollection::Kind kind = PhotosLibraryCollection::Kind::album;
  std::int64_t position = 0;

  static constexpr std::string_view tableName = "photosCollections";
  static constexpr auto tableColumns() {
    using R = PhotosCollection;
    return std::tuple{column("localIdentifier", &R::localIdentifier).primaryKey(),
                      column("parentLocalIdentifier", &R::parentLocalIdentifier), column("title", &R::title),
                      column("kind", &R::kind), column("position", &R::position)};
  }
  bool operator==(const PhotosCollection&) const = default;

  // One node of the restricted tree while a write is prepared: the
  // collection, the project assets of it and of every node below, and the
  // children that hold any.
  struct Node {
    PhotosLibraryCollection collection;
    std::set<PhotosAssetLocalIdentifier> assetLocalIdentifiers;
    std::vector<Node> children;
  };
};

// A row of `photosCollectionAssets`.
struct PhotosCollectionAsset {
  PhotosCollectionLocalIdentifier collectionLocalIdentifier;
  PhotosAssetLocalIdentifier assetLocalIdentifier;

  static constexpr std::string_view tableName = "photosCollectionAssets";
  static constexpr auto tableColumns() {
    using R = PhotosCollectionAsset;
    return std::tuple{column("collectionLocalIdentifier", &R::collectionLocalIdentifier),
                      column("assetLocalIdentifier", &R::assetLocalIdentifier)};
  }
  bool operator==(const PhotosCollectionAsset&) const = default;
  friend auto operator<=>(const PhotosCollectionAsset& a, const PhotosCollectionAsset& b) {
    return std::tie(a.collectionLocalIdentifier, a.assetLocalIdentifier) <=>
           std::tie(b.collectionLocalIdentifier, b.assetLocalIdentifier);
  }
};

// The Photos asset identifiers of the project's import items.
std::set<PhotosAssetLocalIdentifier> projectAssetIdentifiers(Connection& connection);

// Inside the caller's write: makes the tables show `restricted` (the
// library's top-level collections, already restricted to the project's
// assets). Collections that hold no project asset, here or below, are left
// out. An unchanged tree keeps its rows and only the changed memberships
// are deleted or inserted; otherwise both tables are rewritten. Rows are
// inserted at most 500 per statement, so any library stays within SQLite's
// limit on bound parameters. Throws what SQL throws.
void writePhotosCollections(Connection& connection, const std::vector<PhotosLibraryCollection>& restricted);

class PhotosLibraryObserver : public std::enable_shared_from_this<PhotosLibraryObserver> {
 public:
  // The photo library client is taken from the dependencies in effect here.
  static std::shared_ptr<PhotosLibraryObserver> make(Database database);

  // Observes the project's assets until that observation ends or fails, or
  // the calling task is cancelled; then stops the library task, waits for
  // it to end, and returns.
  // Never throws: a failed observation is logged.
  void run();

  // One step of the loop: takes the project's assets; when there are any
  // and the library may be read, starts the library task (once); then
  // writes the mirror.
  void assetsChanged(std::set<PhotosAssetLocalIdentifier> identifiers);
  // What the library task does with each list it receives.
  void libraryChanged(std::vector<PhotosLibraryCollection> library);

  ~PhotosLibraryObserver();

 private:
  explicit PhotosLibraryObserver(Database database, PhotosLibraryClient client);
  void writeCollections();
  void stopLibraryTask();

  Actor actor_;
  Database database_;
  PhotosLibraryClient photosLibraryClient_;
  std::set<PhotosAssetLocalIdentifier> localIdentifiers_;
  std::vector<PhotosLibraryCollection> library_;
  std::optional<Task<void>> libraryTask_;
  std::optional<std::vector<PhotosLibraryCollection>> written_;
  Logger logger_{"PhotosLibraryObserver"};
};

// The dependency through which a project window runs the mirror for as long
// as the project is open. The live value runs an observer over the
// `defaultDatabase` in effect at the call.
struct PhotosLibraryObserverClient {
  std::function<void()> run;

  static constexpr std::string_view dependencyName = "photosLibraryObserverClient";
  static PhotosLibraryObserverClient liveValue();
  static PhotosLibraryObserverClient testValue();
};

}  // namespace pelora
