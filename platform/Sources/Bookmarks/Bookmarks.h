// Bookmark data: opaque, versioned bytes that find a file or folder again
// after it was moved, renamed or its volume mounted elsewhere. A bookmark
// records the path, the file's identity (device, inode, birth time, type,
// size and modification time) and the volume (UUID, label, mount point and
// the path inside it).
//
// Resolution first tries the path relative to a given base (when the
// bookmark was made relative to one). Then, for an item on a volume with a
// UUID, only that volume counts, wherever it is mounted now and whatever its
// device number: the path inside it, a bounded search for the same item
// outward from that path's nearest existing folder and through the volume's
// Trash folders, and finally another item of the same kind at that path. With
// the volume absent, resolution fails as not mounted. For an item on a volume
// without a UUID: the recorded path, if it still holds the same item; the path
// inside every mounted volume with the recorded label; the same search on the
// recorded device; finally another item of the same kind at the relative or
// recorded path, when it lies on the recorded device (a folder left where a
// volume used to be mounted is not taken for it).
//
// An item found by its inode number away from its recorded place must match
// its birth time or, where the file system records none, keep its name or its
// size and modification time: inode numbers of deleted files are reused.
// Volumes are never mounted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Data.h"
#include "MountedVolumes/MountedVolumes.h"
#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {

// Options of resolution, by their platform raw values. Security scopes and
// mounting do not exist here: both are accepted and change nothing.
enum class BookmarkResolutionOptions : unsigned {
  none = 0,
  withoutUI = 1u << 8,
  withoutMounting = 1u << 9,
  withSecurityScope = 1u << 10,
};
constexpr BookmarkResolutionOptions operator|(BookmarkResolutionOptions a, BookmarkResolutionOptions b) {
  return static_cast<BookmarkResolutionOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct BookmarkResolution {
  URL url;  // a directory URL for a folder
  // The item was found elsewhere or is another file than the one recorded:
  // the bookmark should be made again from `url`.
  bool isStale = false;
};

// What bookmarks read of the system; tests give their own volumes.
struct BookmarkEnvironment {
  std::function<std::vector<MountedVolume>()> mountedVolumes = [] { return pelora::mountedVolumes(); };
  // The most directory entries one search for a moved item reads.
  std::size_t searchBudget = 25000;

  static const BookmarkEnvironment& live();
};

// Makes bookmark data of an existing item. Throws FileError (fileNoSuchFile
// when it does not exist; other codes when it cannot be examined).
Data makeBookmarkData(const URL& url, const std::optional<URL>& relativeTo = std::nullopt,
                      const BookmarkEnvironment& environment = BookmarkEnvironment::live());

// Finds the item again. Throws FileError: fileReadCorruptFile for data that
// is not a bookmark, fileVolumeNotMounted when the item's volume is not
// mounted, fileNoSuchFile when the item is nowhere to be found.
BookmarkResolution resolveBookmarkData(const Data& data, BookmarkResolutionOptions options,
                                       const std::optional<URL>& relativeTo = std::nullopt,
                                       const BookmarkEnvironment& environment = BookmarkEnvironment::live());

// Where the item that lay at the absolute path `place` on `device` lies now
// that it was moved away, found as resolution finds a moved item: the
// subtree of `place`'s nearest existing folder, the device's Trash folders,
// then outward through the ancestors on the device (hidden folders other
// than Trash folders left out), reading at most the environment's
// `searchBudget` directory entries. An entry is the item when it has
// `inode` on `device` (links not followed) and `isItem`, given its folder's
// descriptor and its name, accepts it. No value when it is not found.
std::optional<std::string> findMovedItem(const std::string& place, std::uint64_t device, std::uint64_t inode,
                                         const std::function<bool(int folder, const char* name)>& isItem,
                                         const BookmarkEnvironment& environment = BookmarkEnvironment::live());

}  // namespace pelora
