/*
 * Serves the reads of Lightroom catalogs from snapshots kept in a table that counts opens. The
 * client's functions share one table through a shared pointer: an open makes or reuses a snapshot,
 * each read looks it up, and the last close drops it. A read of a catalog that is not in the table
 * throws instead of opening it. Roots and photo files are resolved anew on each read through the
 * mapping passed in, while whether they are available is asked of the backend. An effect that
 * needs a catalog for its whole life goes through holdCatalogOpen, which pairs the open with its
 * close.
 */
#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "CatalogPicker/Shared/CatalogErrorText.h"
#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"
#include "LightroomCatalog/LightroomCatalogReader.h"

namespace pelora {

namespace {

using Catalog = LightroomCatalog;

// `read()`, its database and file errors made CatalogUnreadable.
template <class Read>
auto readingCatalog(const AbsoluteURL& catalog, const char* what, Read&& read) -> decltype(read()) {
  // Only errors for which catalogErrorSentence gives a sentence are replaced; the rest,
  // CatalogNotOpen among them if it gets none, are rethrown with their own type.
  try {
    return read();
  } catch (...) {
    const auto error = std::current_exception();
    if (auto sentence =
            catalogErrorSentence(error, "This catalog cannot be read", std::string(what) + " " + catalog.path()))
      throw CatalogUnreadable(*sentence);
    throw;
  }
}

// Owns the reader, so the snapshot lasts as long as some shared pointer to this object does.
class ReaderSnapshot final : public LightroomCatalogSnapshot {
 public:
  explicit ReaderSnapshot(const AbsoluteURL& catalog) : reader_(catalog) {}
  std::vector<Catalog::Root> roots() const override { return reader_.roots(); }
  std::vector<Catalog::Collection> collections() const override { return reader_.collections(); }
  std::vector<Catalog::CaptureDayCount> captureDays() const override { return reader_.captureDays(); }
  Catalog::PhotoCounts photoCounts() const override { return reader_.photoCounts(); }
  std::int64_t undatedPhotoCount() const override { return reader_.undatedPhotoCount(); }
  std::vector<Catalog::Photo> photos(const Catalog::Scope& scope, const Catalog::Filter& filter,
                                     const Catalog::Sort& sort) const override {
    return reader_.photos(scope, filter, sort);
  }

 private:
  LightroomCatalogReader reader_;
};

// The open catalogs of one client, by catalog file.
class OpenCatalogs {
 public:
  explicit OpenCatalogs(LightroomCatalogBackend backend) : backend_(std::move(backend)) {}

  // The lock is held for the whole copy: a second open of the same file
  // waits for the first and then shares its snapshot.
  void open(const AbsoluteURL& catalog) {
    std::lock_guard lock(mutex_);
    // A further open only raises the count: two opens and one close leave the count at 1 and the
    // snapshot in place.
    if (auto found = table_.find(catalog.rawValue()); found != table_.end()) {
      ++found->second.count;
      return;
    }
    // Made before the table is touched, so a snapshot that throws leaves no entry behind and needs
    // no close.
    auto snapshot = backend_.snapshot(catalog);
    table_.emplace(catalog.rawValue(), Entry{std::move(snapshot), 1});
  }

  void close(const AbsoluteURL& catalog) {
    // Declared before the lock guard, so it is destroyed after the mutex is released; tearing down
    // a snapshot then holds up no other open or lookup.
    std::shared_ptr<const LightroomCatalogSnapshot> released;  // let go outside the lock
    std::lock_guard lock(mutex_);
    auto found = table_.find(catalog.rawValue());
    if (found == table_.end()) return;
    if (--found->second.count <= 0) {
      released = std::move(found->second.snapshot);
      table_.erase(found);
    }
  }

  // The snapshot of an open catalog; queries on it may outlive its close.
  std::shared_ptr<const LightroomCatalogSnapshot> lookUp(const AbsoluteURL& catalog) const {
    std::lock_guard lock(mutex_);
    auto found = table_.find(catalog.rawValue());
    if (found == table_.end()) throw CatalogNotOpen(catalog);
    // Returns a shared pointer rather than a reference, so an entry erased by another thread
    // cannot end a query in progress.
    return found->second.snapshot;
  }

  bool exists(const std::string& path) const { return backend_.exists(path); }

 private:
  // One entry per catalog file; `count` is the number of opens not yet closed, at least 1 while
  // the entry is in the table.
  struct Entry {
    std::shared_ptr<const LightroomCatalogSnapshot> snapshot;
    std::int64_t count = 0;
  };
  LightroomCatalogBackend backend_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> table_;
};

// Joins each root with the folder the mapping gives it and checks that folder now, so a drive
// attached since the last read shows as available without a new open.
std::vector<LightroomRootLocation> rootsOf(const OpenCatalogs& catalogs, const Catalog::Mapping& mapping) {
  const auto snapshot = catalogs.lookUp(mapping.url);
  std::vector<LightroomRootLocation> locations;
  for (auto& root : snapshot->roots()) {
    // Resolved before `root` is moved into the result below.
    RootURL location = mapping.location(root);
    const bool isAvailable = catalogs.exists(location.path());
    locations.push_back({std::move(root), std::move(location), isAvailable});
  }
  return locations;
}

// The master file of `photo` below its root's location; none when the path
// is absolute or climbs above the root.
std::optional<AbsoluteURL> masterFile(const Catalog::Photo& photo, const RootURL& location) {
  const auto relative = RelativeURL::fromPath(photo.pathFromRoot);
  // A path that comes out as the root itself names a folder, not a photo, so it gives no file
  // either.
  if (!relative || relative->isRoot()) return std::nullopt;
  return AbsoluteURL::fromRelative(*relative, location);
}

}  // namespace

CatalogNotOpen::CatalogNotOpen(AbsoluteURL catalog)
    : std::runtime_error("The catalog " + catalog.path() + " is not open."), catalog(std::move(catalog)) {}

// A picked photo at "2024/Trip/a.dng" with rating 3 gives the lines "a.dng", "Picked" and three
// stars; an available file adds no line about it.
std::string LightroomPickerPhoto::toolTip() const {
  const auto slash = photo.pathFromRoot.rfind('/');
  std::string text = slash == std::string::npos ? photo.pathFromRoot : photo.pathFromRoot.substr(slash + 1);
  if (!isAvailable) text += "\nUnavailable";
  if (photo.flag == Catalog::Flag::picked) text += "\nPicked";
  if (photo.flag == Catalog::Flag::rejected) text += "\nRejected";
  if (photo.rating) {
    text += '\n';
    for (std::int64_t i = 0; i < *photo.rating; ++i) text += "\u2605";
  }
  if (photo.colorLabel) text += "\n" + *photo.colorLabel;
  return text;
}

// Every field other than the file name sorts by capture time.
LightroomCatalog::Sort lightroomCatalogSort(const PhotoSort& sort) {
  return {sort.field == PhotoSort::Field::fileName ? Catalog::Sort::Field::fileName : Catalog::Sort::Field::captureTime,
          sort.isAscending};
}

LightroomCatalogBackend LightroomCatalogBackend::live() {
  return {
      .snapshot = [](const AbsoluteURL& catalog) -> std::shared_ptr<const LightroomCatalogSnapshot> {
        return std::make_shared<const ReaderSnapshot>(catalog);
      },
      .exists =
          [](const std::string& path) {
            // The overload taking an error code does not throw for file-system errors; a path that
            // cannot be examined counts as absent.
            std::error_code error;
            return std::filesystem::exists(path, error) && !error;
          },
  };
}

LightroomCatalogClient LightroomCatalogClient::over(LightroomCatalogBackend backend) {
  // Held by shared pointer because the functions below are copied with the client: all copies must
  // count opens in the same table.
  auto catalogs = std::make_shared<OpenCatalogs>(std::move(backend));
  return {
      .contents =
          [catalogs](const Catalog::Mapping& mapping) {
            // Looked up first and kept for the whole read, so the queries below use one snapshot
            // even if the catalog is closed meanwhile.
            const auto snapshot = catalogs->lookUp(mapping.url);
            return readingCatalog(mapping.url, "Reading the contents of", [&] {
              LightroomCatalogContents contents;
              contents.roots = rootsOf(*catalogs, mapping);
              contents.collections = snapshot->collections();
              contents.captureDays = snapshot->captureDays();
              contents.photoCounts = snapshot->photoCounts();
              contents.undatedPhotoCount = snapshot->undatedPhotoCount();
              return contents;
            });
          },
      .photos =
          [catalogs](const Catalog::Mapping& mapping, const Catalog::Scope& scope, const Catalog::Filter& filter,
                     const PhotoSort& sort) {
            const auto snapshot = catalogs->lookUp(mapping.url);
            std::map<std::int64_t, Catalog::Root> roots;
            std::vector<Catalog::Photo> found;
            // Only the database queries run inside the wrapper; resolving the files below works on
            // the results already in memory.
            readingCatalog(mapping.url, "Reading the photos of", [&] {
              for (auto& root : snapshot->roots()) roots.emplace(root.id, std::move(root));  // the first of an id wins
              found = snapshot->photos(scope, filter, lightroomCatalogSort(sort));
            });
            // Photos of one folder share the answer, so 1,000 photos in 3 folders ask the file
            // system 3 times, not 1,000.
            std::unordered_map<std::string, bool> folders;  // one look per folder in this call
            std::vector<LightroomPickerPhoto> photos;
            for (auto& photo : found) {
              // Starts without a file and unavailable, and stays so when the root is unknown or
              // the path leaves it; the photo is still listed.
              LightroomPickerPhoto entry{std::move(photo), std::nullopt, false};
              if (auto root = roots.find(entry.photo.rootId); root != roots.end()) {
                entry.file = masterFile(entry.photo, mapping.location(root->second));
                if (entry.file) {
                  const auto folder = entry.file->parent();
                  const std::string path = folder ? folder->path() : std::string("/");
                  auto known = folders.find(path);
                  if (known == folders.end()) known = folders.emplace(path, catalogs->exists(path)).first;
                  // Tells whether the folder exists, not the photo file itself.
                  entry.isAvailable = known->second;
                }
              }
              photos.push_back(std::move(entry));
            }
            return photos;
          },
      .roots =
          [catalogs](const Catalog::Mapping& mapping) {
            return readingCatalog(mapping.url, "Reading the roots of", [&] { return rootsOf(*catalogs, mapping); });
          },
      .open =
          [catalogs](const AbsoluteURL& catalog) {
            readingCatalog(catalog, "Opening", [&] { catalogs->open(catalog); });
          },
      .close = [catalogs](const AbsoluteURL& catalog) { catalogs->close(catalog); },
  };
}

LightroomCatalogClient LightroomCatalogClient::liveValue() {
  // Stale snapshots are removed before the new table exists, and a failure to do so must not keep
  // the client from being made.
  try {
    LightroomCatalogReader::removeStaleSnapshots();
  } catch (...) {
    // Left for a later start to remove.
  }
  return over(LightroomCatalogBackend::live());
}

LightroomCatalogClient LightroomCatalogClient::testValue() {
  return {
      .contents = unimplementedThrowing<LightroomCatalogContents(const Catalog::Mapping&)>(
          "LightroomCatalogClient.contents"),
      .photos = unimplementedThrowing<std::vector<LightroomPickerPhoto>(
          const Catalog::Mapping&, const Catalog::Scope&, const Catalog::Filter&, const PhotoSort&)>(
          "LightroomCatalogClient.photos"),
      .roots = unimplementedThrowing<std::vector<LightroomRootLocation>(const Catalog::Mapping&)>(
          "LightroomCatalogClient.roots"),
      .open = unimplementedThrowing<void(const AbsoluteURL&)>("LightroomCatalogClient.open"),
      .close = unimplemented<void(const AbsoluteURL&)>("LightroomCatalogClient.close"),
  };
}

// Blocks the calling effect until it is cancelled. `client` and `catalog` are held by reference
// and must outlive the call.
void holdCatalogOpen(const LightroomCatalogClient& client, const AbsoluteURL& catalog,
                     const std::function<void(std::exception_ptr)>& failed, const std::function<void()>& opened) {
  try {
    client.open(catalog);
  } catch (...) {
    failed(std::current_exception());
    return;
  }
  // Created only after the open succeeded, so its destructor closes exactly what was opened, on
  // return and on a throw alike.
  struct Closing {
    const LightroomCatalogClient& client;
    const AbsoluteURL& url;
    ~Closing() { client.close(url); }
  } closing{client, catalog};
  // Runs while the catalog is held open, so it can read it.
  opened();
  // Returns once the running task is cancelled (or throws its cancellation).
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  // Nothing is ever yielded to the stream, so this waits rather than loops.
  while (stream.next()) {
  }
}

}  // namespace pelora
