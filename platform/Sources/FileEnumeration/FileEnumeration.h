// Resource values of files and a lazy walk over a folder tree, with the
// options and per-entry error callback that callers of a directory
// enumerator expect. The walk visits entries in byte order of their names,
// depth first, each folder before its contents, without following links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "UniformTypes/UTType.h"
#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {

enum class URLResourceKey {
  name,
  path,
  parentDirectoryURL,
  contentType,
  contentModificationDate,
  fileSize,
  isRegularFile,
  isDirectory,
  isSymbolicLink,
  isHidden,
  isPackage,
  // Bytes the item takes on its volume: st_blocks × 512.
  totalFileAllocatedSize,
  // The total size of the item's volume: statvfs f_blocks × f_frsize.
  volumeTotalCapacity,
};

// The values asked for; the others stay absent.
struct URLResourceValues {
  std::optional<std::string> name;
  std::optional<std::string> path;
  std::optional<URL> parentDirectoryURL;
  // A folder is public.folder, or its package type when its extension names
  // one; a link is public.symlink; a file has the type of its extension, or
  // public.data.
  std::optional<UTType> contentType;
  std::optional<Date> contentModificationDate;
  std::optional<std::int64_t> fileSize;  // regular files only
  std::optional<bool> isRegularFile;
  std::optional<bool> isDirectory;
  std::optional<bool> isSymbolicLink;
  std::optional<bool> isHidden;   // the name starts with "."
  std::optional<bool> isPackage;  // a folder whose type is a package
  std::optional<std::int64_t> totalFileAllocatedSize;
  std::optional<std::int64_t> volumeTotalCapacity;  // absent when statvfs fails

  bool operator==(const URLResourceValues&) const = default;
};

// Reads the values of the item at a file URL, not following a final link.
// Throws FileError when the item cannot be examined.
URLResourceValues resourceValues(const URL& url, const std::vector<URLResourceKey>& keys);

// A URL met by a walk, with the values read for the walk's keys.
struct EnumeratedURL {
  URL url;
  std::vector<URLResourceKey> prefetchedKeys;
  URLResourceValues prefetched;

  // The prefetched values when every key was prefetched; otherwise read now.
  URLResourceValues resourceValues(const std::vector<URLResourceKey>& keys) const;
};

enum class DirectoryEnumerationOptions : unsigned {
  none = 0,
  skipsSubdirectoryDescendants = 1u << 0,
  skipsPackageDescendants = 1u << 1,
  skipsHiddenFiles = 1u << 2,
};
constexpr DirectoryEnumerationOptions operator|(DirectoryEnumerationOptions a, DirectoryEnumerationOptions b) {
  return static_cast<DirectoryEnumerationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(DirectoryEnumerationOptions set, DirectoryEnumerationOptions option) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

class DirectoryEnumerator {
 public:
  // Called with a folder that cannot be listed (the root included) or an
  // entry that cannot be examined; returning false ends the walk.
  using ErrorHandler = std::function<bool(const URL&, const FileError&)>;

  // No enumerator for a URL that is not a file URL.
  static std::unique_ptr<DirectoryEnumerator> make(const URL& root, std::vector<URLResourceKey> keys,
                                                   DirectoryEnumerationOptions options, ErrorHandler errorHandler);
  ~DirectoryEnumerator();

  // The next entry; no value once the walk is over. A folder is listed
  // (and its failure reported) when the walk goes into it, on the call after
  // the one that returned it.
  std::optional<EnumeratedURL> nextObject();
  // The folder last returned is not gone into.
  void skipDescendants();
  // The depth of the entry last returned: 1 for entries of the root.
  std::size_t level() const;

 private:
  struct State;
  explicit DirectoryEnumerator(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pelora
