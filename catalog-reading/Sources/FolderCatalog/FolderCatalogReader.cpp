#include "FolderCatalog/FolderCatalogReader.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unordered_map>

#include "Concurrency/SystemRefusal.h"
#include "Concurrency/TaskGroup.h"
#include "Database/Collation.h"
#include "Database/Connection.h"
#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "Database/DatabaseError.h"
#include "FolderCatalog/FolderScanner.h"
#include "FolderCatalog/Internal/FolderCatalogQueries.h"
#include "FolderCatalog/Internal/FolderCatalogRecords.h"
#include "FolderCatalog/Internal/FolderCatalogSchema.h"
#include "FolderCatalog/Internal/PhotoRebuild.h"
#include "FolderCatalog/Internal/SyncReconciliation.h"
#include "LocalizedText/LocalizedStandardOrder.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

using namespace folderindex;

FolderCatalog::Root modelRoot(const RootRow& row) { return {row.id, row.url}; }

UTType contentTypeOf(const std::string& identifier) {
  UTType type(identifier);
  return type.isDeclared() ? type : UTType::data();
}

// Whether a failed read met the system rather than the file's contents: the
// file could not be opened or read at all (no permission, an input/output
// error, too many open files, gone meanwhile), or the system refused the
// image readers the threads they decode with. Such a fault passes without
// the file changing, so the file is read again at the next sync; a file that
// was read and refused is not, until it changes.
bool couldNotBeRead(const std::exception_ptr& error, const FolderCatalog::File& file) {
  try {
    std::rethrow_exception(error);
  } catch (const FileError& failure) {
    if (failure.posixError != 0) return true;
  } catch (const SystemRefusalError&) {
    return true;
  } catch (...) {
  }
  // Opened as every reader of a photo opens it. What stands in its place
  // (a folder, a FIFO) is what it is until it changes; a file that may not
  // be read is the system's refusal.
  try {
    const UserFile opened = UserFile::openPhoto(file.url().fileSystemPath());
    char byte = 0;
    return ::read(opened.descriptor(), &byte, 1) < 0;
  } catch (const PhotoFileError& failure) {
    return failure.cause.code == FileError::Code::fileReadNoPermission;
  } catch (const FileError&) {
    return true;
  }
}

}  // namespace

DatabaseConfiguration FolderCatalogReader::configuration() {
  DatabaseConfiguration configuration;
  // Names sort as a file manager sorts them; the later sort terms decide
  // between names that differ only in letter case.
  configuration.prepareConnection = [order = LocalizedStandardOrder::current()](Connection& connection) {
    createKeyedCollation(connection, localizedCollation,
                         [order](std::string_view text) { return order.sortKeyIgnoringTies(text); });
  };
  configuration.busyTimeout = std::chrono::seconds(5);
  return configuration;
}

Database FolderCatalogReader::openMigrated(const std::string& path, bool inMemory) {
  Database database = inMemory ? Database::inMemory(configuration()) : Database::openSingle(path, configuration());
  folderCatalogMigrator().migrate(database);
  return database;
}

FolderCatalogReader::FolderCatalogReader(const AbsoluteURL& file)
    : database_([&] {
        const std::filesystem::path path = file.path();
        std::filesystem::create_directories(path.parent_path());
        return openMigrated(path.string(), false);
      }()) {}

FolderCatalogReader FolderCatalogReader::openSettingAsideDamage(const AbsoluteURL& file, const std::function<Date()>& now) {
  ApplicationDatabaseFile index;
  index.path = file.path();
  index.contents = "the folder index";
  index.rebuiltFrom = "the folders it indexes";
  index.configuration = configuration();
  index.singleConnection = true;
  index.migrator = folderCatalogMigrator();
  index.logCategory = "FolderCatalog";
  index.now = now;
  // Made as the constructor makes it, so that a folder that cannot be made
  // fails with the file system's own words.
  std::filesystem::create_directories(std::filesystem::path(index.path).parent_path());
  return FolderCatalogReader(openApplicationDatabase(index));
}

FolderCatalogReader FolderCatalogReader::inMemory() { return FolderCatalogReader(openMigrated({}, true)); }

FolderCatalog::Root FolderCatalogReader::root(const RootURL& url) const {
  return database_.write([&](Connection& connection) {
    if (auto row = findRoot(connection, url)) return modelRoot(*row);
    return modelRoot(insertRoot(connection, url));
  });
}

std::vector<FolderCatalog::Root> FolderCatalogReader::roots() const {
  return database_.read([](Connection& connection) {
    std::vector<FolderCatalog::Root> roots;
    for (const auto& row : allRoots(connection)) roots.push_back(modelRoot(row));
    return roots;
  });
}

void FolderCatalogReader::updateRootURL(const FolderCatalog::Root& root, const RootURL& url) const {
  database_.write([&](Connection& connection) { folderindex::updateRootURL(connection, root.id, url); });
}

FolderCatalog::Contents FolderCatalogReader::contents(const FolderCatalog::Root& root) const {
  return database_.read([&](Connection& connection) {
    FolderCatalog::Contents contents;
    contents.folders = folderCounts(connection, root.id);
    contents.captureDays = captureDayCounts(connection, root.id);
    contents.undatedPhotoCount = folderindex::undatedPhotoCount(connection, root.id);
    contents.ratings = ratingCounts(connection, root.id);
    return contents;
  });
}

std::vector<FolderCatalog::Folder> FolderCatalogReader::folders(const FolderCatalog::Root& root) const {
  return database_.read([&](Connection& connection) { return folderCounts(connection, root.id); });
}

std::vector<FolderCatalog::CaptureDayCount> FolderCatalogReader::captureDays(const FolderCatalog::Root& root) const {
  return database_.read([&](Connection& connection) { return captureDayCounts(connection, root.id); });
}

std::vector<FolderCatalog::RatingCount> FolderCatalogReader::ratings(const FolderCatalog::Root& root) const {
  return database_.read([&](Connection& connection) { return ratingCounts(connection, root.id); });
}

std::int64_t FolderCatalogReader::undatedPhotoCount(const FolderCatalog::Root& root) const {
  return database_.read([&](Connection& connection) { return folderindex::undatedPhotoCount(connection, root.id); });
}

std::vector<FolderCatalog::IndexedFile> FolderCatalogReader::indexedFiles(const FolderCatalog::Root& root) const {
  return database_.read([&](Connection& connection) {
    std::vector<FolderCatalog::IndexedFile> files;
    for (auto& row : fileRows(connection, root.id)) {
      auto relative = RelativeURL::fromPath(row.relativePath);
      // No writer stores anything but relative paths.
      if (!relative) {
        throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                                  "A stored file path is not relative: \"" + row.relativePath + "\"");
      }
      FolderCatalog::File file{root.url, std::move(*relative), contentTypeOf(row.contentType), row.size,
                               Date(row.modificationTime)};
      files.push_back({std::move(file), std::move(row.metadata), std::move(row.error)});
    }
    return files;
  });
}

std::vector<FolderCatalog::Photo> FolderCatalogReader::photos(const FolderCatalog::Root& root,
                                                              const FolderCatalog::Scope& scope,
                                                              const FolderCatalog::Filter& filter,
                                                              const FolderCatalog::Sort& sort) const {
  const SQLFragment condition = photoCondition(root.id, scope, filter);
  auto [ids, entries] = database_.read([&](Connection& connection) {
    return std::pair{photoIds(connection, condition, sort), photoFileEntries(connection, condition)};
  });
  // The entries of each photo side by side, in the order read.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PhotoFileEntry& a, const PhotoFileEntry& b) { return a.photoId < b.photoId; });
  std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> ranges;
  ranges.reserve(ids.size());
  for (std::size_t start = 0; start < entries.size();) {
    std::size_t end = start + 1;
    while (end < entries.size() && entries[end].photoId == entries[start].photoId) ++end;
    ranges.emplace(entries[start].photoId, std::pair{start, end - start});
    start = end;
  }
  FolderCatalog::Photo::ContentTypes contentTypes;
  std::vector<FolderCatalog::Photo> photos;
  photos.reserve(ids.size());
  const std::span<const PhotoFileEntry> all(entries);
  for (std::int64_t id : ids) {
    auto found = ranges.find(id);
    if (found == ranges.end()) continue;
    photos.push_back(
        FolderCatalog::Photo::assemble(root.url, all.subspan(found->second.first, found->second.second), contentTypes));
  }
  return photos;
}

FolderCatalogReader::SyncResult FolderCatalogReader::sync(const FolderCatalog::FolderScanner& scanner,
                                                          std::size_t concurrency, std::int64_t batchSize,
                                                          const ProgressHandler& progress) const {
  const FolderCatalog::Root root = this->root(scanner.root);
  const auto scan = scanner.scan();
  const auto reconciliation = database_.write([&](Connection& connection) {
    return reconcile(connection, root, scan.files, scannerVersion, scan.unreadable);
  });
  const auto& pending = reconciliation.pending;
  const auto total = static_cast<std::int64_t>(pending.size());
  auto report = [&](std::int64_t read, std::int64_t failed) {
    if (progress) progress({read, failed, total});
  };
  report(0, 0);

  const std::size_t batchLimit = static_cast<std::size_t>(std::max<std::int64_t>(batchSize, 1));
  std::vector<ReadOutcome> batch;
  std::int64_t read = 0, failed = 0;
  auto store = [&] {
    database_.write([&](Connection& connection) { storeReadResults(connection, batch, root, scannerVersion); });
    batch.clear();
    report(read, failed);
  };
  {
    // A child never fails: the read's error is its file's result. A failing
    // store leaves the group by its exception, which cancels the reads still
    // running and waits for them.
    TaskGroup<ReadOutcome> group;
    std::size_t next = 0;
    auto start = [&] {
      if (next >= pending.size()) return;
      group.addTask([scanner, file = pending[next]]() -> ReadOutcome {
        try {
          return {file, scanner.readMetadata(file)};
        } catch (...) {
          const auto error = std::current_exception();
          return {file, error, couldNotBeRead(error, file)};
        }
      });
      ++next;
    };
    while (next < std::min(std::max<std::size_t>(concurrency, 1), pending.size())) start();
    while (auto outcome = group.next()) {
      if (std::holds_alternative<std::exception_ptr>(outcome->result)) ++failed;
      ++read;
      batch.push_back(std::move(*outcome));
      if (batch.size() >= batchLimit) store();
      start();
    }
  }
  if (!batch.empty()) store();
  return {read, failed, reconciliation.removed, scan.unreadable};
}

}  // namespace pelora
