// Lightroom Classic catalogs for tests and benchmarks, written from a small
// description: roots, folders, files with sidecar extensions, photos,
// collections and memberships. The tables hold exactly the columns the
// catalog reader declares (taken from its own table declarations, so the
// two cannot drift apart), declared the way Lightroom Classic declares them:
// INTEGER for ids and links, no type for the rest, so every value keeps the
// storage class it is written with. There are no NOT NULL constraints, so a
// test can store the NULLs a damaged catalog might hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Database/DatabaseValue.h"

namespace pelora {

class Connection;

namespace testing {

struct LightroomCatalogFixture {
  struct Root {
    std::int64_t id = 0;
    std::string name;
    std::string absolutePath;
  };
  struct Folder {
    std::int64_t id = 0;
    std::int64_t rootFolder = 0;
    std::string pathFromRoot;  // "" or "2021/06/"
  };
  struct File {
    std::int64_t id = 0;
    std::int64_t folder = 0;
    std::string baseName;
    std::string extension;
    DatabaseValue sidecarExtensions;  // NULL, or text such as "xmp,JPG"
  };
  struct Photo {
    std::int64_t id = 0;
    std::int64_t rootFile = 0;
    std::optional<std::int64_t> masterImage;
    DatabaseValue captureTime;  // NULL, or text such as "2021-06-12T14:03:27.48"
    DatabaseValue rating;       // NULL, or a real such as 3.0
    DatabaseValue pick = 0.0;   // 1.0, -1.0 or 0.0 as Lightroom Classic writes it
    DatabaseValue colorLabels = std::string();
  };
  struct Collection {
    std::int64_t id = 0;
    std::optional<std::int64_t> parent;
    std::string name;
    std::string creationId = "com.adobe.ag.library.collection";
    DatabaseValue systemOnly = 0.0;
  };
  struct Membership {
    std::int64_t id = 0;
    std::int64_t collection = 0;
    std::int64_t image = 0;
  };

  std::vector<Root> roots;
  std::vector<Folder> folders;
  std::vector<File> files;
  std::vector<Photo> photos;
  std::vector<Collection> collections;
  std::vector<Membership> memberships;

  // Photos written after the catalog switched to WAL mode, by a writer that
  // stays open: they lie in the "-wal" file only, not yet in the catalog
  // file, until the writer closes.
  std::vector<Photo> photosInWriteAheadLog;
  // The text of a ".lock" file beside the catalog, when set.
  std::optional<std::string> lockFile;

  // A file of a folder with its photo: file and photo ids both `id`.
  void addPhoto(std::int64_t id, std::int64_t folder, std::string baseName, std::string extension, Photo photo);
  // The same with an unflagged, unrated, undated photo.
  void addPhoto(std::int64_t id, std::int64_t folder, std::string baseName, std::string extension);

  // Writes the catalog at `path` (which must not exist), with its lock
  // file when one is set. When there are photos for the write-ahead log, the
  // answer is the writer that keeps them there: the "-wal" file stays while
  // it is alive.
  std::shared_ptr<Connection> write(const std::filesystem::path& path) const;

  // The lock text Lightroom Classic writes for a running process: the path of
  // its executable without the leading "/", then its process id.
  static std::string lockText(const std::string& executablePath, long processId);
};

}  // namespace testing
}  // namespace pelora
