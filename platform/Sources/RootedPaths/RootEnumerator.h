// `RootEnumerator`: a walk over every entry below a `RootURL`, each reported
// as the root plus a `RelativeURL`, so callers get file references in their
// stored form directly. Entries that cannot be read do not end the walk: they
// come as failures in the same sequence, where the walk met them. The root may
// be reached through a symbolic link; relative URLs stay relative to the root
// as the caller gave it.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "FileEnumeration/FileEnumeration.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct RootEnumerator {
  RootURL root;
  std::vector<URLResourceKey> keys;
  DirectoryEnumerationOptions options = DirectoryEnumerationOptions::none;

  // A key that `Item::resourceValues` refuses: the parent of the enumerated
  // URL lies below the resolved root, not below the root as given.
  struct UnsupportedResourceKey : std::invalid_argument {
    explicit UnsupportedResourceKey(URLResourceKey key)
        : std::invalid_argument("Unsupported resource key for a rooted entry."), key(key) {}
    URLResourceKey key;
  };

  struct Item {
    RootURL root;             // as the caller gave it
    RelativeURL relativeURL;  // directories end with "/"
    EnumeratedURL enumerated; // below the resolved root, with prefetched values

    // The logical URL: the root's string followed by the relative string.
    URL url() const { return relativeURL.resolved(root); }
    // Values for `keys`: refused for parentDirectoryURL; read from the
    // logical URL when `path` is asked for; otherwise the prefetched ones.
    // Throws UnsupportedResourceKey or FileError.
    URLResourceValues resourceValues(const std::vector<URLResourceKey>& keys) const;
  };

  struct Failure {
    RootURL root;
    RelativeURL relativeURL;  // directory form, or empty for the root itself
    FileError error;
  };

  using Element = std::variant<Item, Failure>;

  class Iterator {
   public:
    // The next element; no value once the walk is over.
    std::optional<Element> next();
    // The folder last returned is not gone into.
    void skipDescendants();

   private:
    friend struct RootEnumerator;
    RootURL root_ = RootURL::fromFileSystemPath("/");
    std::unique_ptr<DirectoryEnumerator> enumerator_;
    // Shared with the enumerator's error callback, which queues failures
    // while the enumerator advances.
    std::shared_ptr<std::deque<Element>> pending_;
  };

  // Starts a new, independent walk.
  Iterator makeIterator() const;
  // One complete walk, every element in order.
  std::vector<Element> collect() const;
};

}  // namespace pelora
