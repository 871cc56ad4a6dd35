/*
 * Reads file attributes and walks a folder tree depth first, one entry per call. Both go through
 * valuesOf, which fills just the requested keys from an lstat result, so links are described as
 * links and the walk does not enter them. The enumerator keeps a stack of listed folders and a
 * pendingFolder: nextObject returns a folder before its contents and lists it only on the
 * following call, which leaves the caller room for skipDescendants. A single attribute query
 * throws its errors, while the walk hands them to the handler, which decides whether it goes on.
 */
#include "FileEnumeration/FileEnumeration.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

namespace pelora {
namespace {

bool has(const std::vector<URLResourceKey>& keys, URLResourceKey key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Extensions are looked up under a base type, package for folders and data for regular files;
// without a match the result is plain folder or data. A link is a symbolic link whatever its
// extension, and sockets, devices and pipes are plain items.
UTType contentTypeOf(const std::string& name, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) {
    std::string extension = pathExtension(name);
    if (!extension.empty())
      if (auto package = UTType::fromFilenameExtension(extension, UTType::package())) return *package;
    return UTType::folder();
  }
  if (S_ISLNK(info.st_mode)) return UTType::symbolicLink();
  if (S_ISREG(info.st_mode)) {
    std::string extension = pathExtension(name);
    if (!extension.empty())
      if (auto type = UTType::fromFilenameExtension(extension, UTType::data())) return *type;
    return UTType::data();
  }
  return UTType::item();
}

URLResourceValues valuesOf(const std::string& path, const std::string& name, const struct stat& info,
                           const std::vector<URLResourceKey>& keys) {
  URLResourceValues values;
  for (URLResourceKey key : keys) {
    switch (key) {
      case URLResourceKey::name: values.name = name; break;
      case URLResourceKey::path: values.path = path; break;
      case URLResourceKey::parentDirectoryURL:
        values.parentDirectoryURL = URL::fileURL(path, false).deletingLastPathComponent();
        break;
      case URLResourceKey::contentType: values.contentType = contentTypeOf(name, info); break;
      case URLResourceKey::contentModificationDate:
        values.contentModificationDate =
            Date::fromSecondsSince1970(static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec * 1e-9);
        break;
      case URLResourceKey::fileSize:
        // Left unset for folders and links, so a missing size differs from an empty file's 0.
        if (S_ISREG(info.st_mode)) values.fileSize = static_cast<std::int64_t>(info.st_size);
        break;
      case URLResourceKey::isRegularFile: values.isRegularFile = S_ISREG(info.st_mode); break;
      case URLResourceKey::isDirectory: values.isDirectory = S_ISDIR(info.st_mode); break;
      case URLResourceKey::isSymbolicLink: values.isSymbolicLink = S_ISLNK(info.st_mode); break;
      case URLResourceKey::isHidden: values.isHidden = !name.empty() && name.front() == '.'; break;
      case URLResourceKey::isPackage:
        values.isPackage = S_ISDIR(info.st_mode) && contentTypeOf(name, info).conforms(UTType::package());
        break;
      case URLResourceKey::totalFileAllocatedSize:
        // On Linux st_blocks counts 512-byte units whatever the file system's own block size: 8
        // blocks are 4096 bytes. A sparse file can thus take less than its fileSize.
        values.totalFileAllocatedSize = static_cast<std::int64_t>(info.st_blocks) * 512;
        break;
      case URLResourceKey::volumeTotalCapacity:
        // Unlike the lstat values this follows a link, giving the volume of its target; a failure
        // leaves the value unset instead of throwing.
        if (struct statvfs volume; ::statvfs(path.c_str(), &volume) == 0) {
          values.volumeTotalCapacity = static_cast<std::int64_t>(volume.f_blocks) * static_cast<std::int64_t>(volume.f_frsize);
        }
        break;
    }
  }
  return values;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  // The root already ends in a slash: "/" and "etc" give /etc, not //etc.
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

URLResourceValues resourceValues(const URL& url, const std::vector<URLResourceKey>& keys) {
  if (!url.isFileURL()) throw FileError(FileError::Code::fileReadUnknown, url.absoluteString());
  std::string path = url.fileSystemPath();
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) throw FileError::fromErrno(errno, path);
  // The name is the text after the last slash, so /a/b.txt gives b.txt; for "/" that text would be
  // empty, hence the special case.
  std::string name = path == "/" ? "/" : path.substr(path.find_last_of('/') + 1);
  return valuesOf(path, name, info, keys);
}

URLResourceValues EnumeratedURL::resourceValues(const std::vector<URLResourceKey>& keys) const {
  // Prefetched values date from the moment nextObject produced the entry. One key outside them
  // sends the whole request to a new lstat, which throws if the entry has gone since.
  bool allPrefetched = std::all_of(keys.begin(), keys.end(), [&](URLResourceKey key) { return has(prefetchedKeys, key); });
  if (!allPrefetched) return pelora::resourceValues(url, keys);
  URLResourceValues values;
  for (URLResourceKey key : keys) {
    switch (key) {
      case URLResourceKey::name: values.name = prefetched.name; break;
      case URLResourceKey::path: values.path = prefetched.path; break;
      case URLResourceKey::parentDirectoryURL: values.parentDirectoryURL = prefetched.parentDirectoryURL; break;
      case URLResourceKey::contentType: values.contentType = prefetched.contentType; break;
      case URLResourceKey::contentModificationDate:
        values.contentModificationDate = prefetched.contentModificationDate;
        break;
      case URLResourceKey::fileSize: values.fileSize = prefetched.fileSize; break;
      case URLResourceKey::isRegularFile: values.isRegularFile = prefetched.isRegularFile; break;
      case URLResourceKey::isDirectory: values.isDirectory = prefetched.isDirectory; break;
      case URLResourceKey::isSymbolicLink: values.isSymbolicLink = prefetched.isSymbolicLink; break;
      case URLResourceKey::isHidden: values.isHidden = prefetched.isHidden; break;
      case URLResourceKey::isPackage: values.isPackage = prefetched.isPackage; break;
      case URLResourceKey::totalFileAllocatedSize: values.totalFileAllocatedSize = prefetched.totalFileAllocatedSize; break;
      case URLResourceKey::volumeTotalCapacity: values.volumeTotalCapacity = prefetched.volumeTotalCapacity; break;
    }
  }
  return values;
}

struct DirectoryEnumerator::State {
  struct Frame {
    std::string path;
    std::vector<std::string> names;
    std::size_t next = 0;
  };

  std::string rootPath;
  std::vector<URLResourceKey> keys;
  DirectoryEnumerationOptions options;
  ErrorHandler errorHandler;
  std::vector<Frame> frames;
  // The folder to go into on the next call (the root before the first one).
  std::optional<std::string> pendingFolder;
  std::size_t level = 0;
  bool finished = false;

  // Lists a folder onto the stack; reports a failure to the handler.
  void enter(const std::string& path) {
    DIR* directory = ::opendir(path.c_str());
    if (!directory) {
      int error = errno;
      report(URL::fileURL(path, true), FileError::fromErrno(error, path));
      return;
    }
    Frame frame{path, {}, 0};
    while (struct dirent* entry = ::readdir(directory)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      frame.names.push_back(std::move(name));
    }
    ::closedir(directory);
    // readdir promises no order; sorting makes the walk repeatable for an unchanged tree. The
    // names are all held and the directory is closed by now, so a deep walk keeps no descriptors
    // open.
    std::sort(frame.names.begin(), frame.names.end());
    frames.push_back(std::move(frame));
  }

  void report(const URL& url, const FileError& error) {
    // Without a handler errors are passed over and the walk goes on; a handler that returns false
    // ends it for good.
    if (errorHandler && !errorHandler(url, error)) finished = true;
  }
};

DirectoryEnumerator::DirectoryEnumerator(std::unique_ptr<State> state) : state_(std::move(state)) {}
DirectoryEnumerator::~DirectoryEnumerator() = default;

// Nothing is read until the first nextObject, so a root that cannot be listed is reported to the
// handler there. Null comes back only for a URL that is not a file URL.
std::unique_ptr<DirectoryEnumerator> DirectoryEnumerator::make(const URL& root, std::vector<URLResourceKey> keys,
                                                               DirectoryEnumerationOptions options,
                                                               ErrorHandler errorHandler) {
  if (!root.isFileURL()) return nullptr;
  auto state = std::make_unique<State>();
  state->rootPath = root.fileSystemPath();
  state->keys = std::move(keys);
  state->options = options;
  state->errorHandler = std::move(errorHandler);
  state->pendingFolder = state->rootPath;
  return std::unique_ptr<DirectoryEnumerator>(new DirectoryEnumerator(std::move(state)));
}

std::optional<EnumeratedURL> DirectoryEnumerator::nextObject() {
  State& s = *state_;
  // Entered before the loop takes a reference to the top frame, since pushing onto the vector
  // could invalidate that reference.
  if (s.pendingFolder) {
    std::string folder = std::move(*s.pendingFolder);
    s.pendingFolder.reset();
    if (!s.finished) s.enter(folder);
  }
  while (!s.finished && !s.frames.empty()) {
    State::Frame& frame = s.frames.back();
    if (frame.next >= frame.names.size()) {
      s.frames.pop_back();
      continue;
    }
    // The index moves on before the skips below, so a hidden or failed entry is not met twice.
    const std::string& name = frame.names[frame.next++];
    if (contains(s.options, DirectoryEnumerationOptions::skipsHiddenFiles) && name.front() == '.') continue;
    std::string path = joinPath(frame.path, name);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      int error = errno;
      if (error != ENOENT) s.report(URL::fileURL(path, false), FileError::fromErrno(error, path));
      continue;  // an entry gone since the listing is no entry
    }
    bool isFolder = S_ISDIR(info.st_mode);
    EnumeratedURL item{URL::fileURL(path, isFolder), s.keys, valuesOf(path, name, info, s.keys)};
    // The depth of the returned entry: 1 for what lies in the root, 2 inside its subfolders. A
    // returned folder's own frame is not on the stack yet, so it has the level of its siblings.
    s.level = s.frames.size();
    if (isFolder && !contains(s.options, DirectoryEnumerationOptions::skipsSubdirectoryDescendants)) {
      bool package = contains(s.options, DirectoryEnumerationOptions::skipsPackageDescendants) &&
                     contentTypeOf(name, info).conforms(UTType::package());
      // A skipped package is still returned as an entry; only its contents are left out.
      if (!package) s.pendingFolder = path;
    }
    return item;
  }
  s.finished = true;
  return std::nullopt;
}

// Takes effect for the folder just returned, and only until the next call lists it. Before the
// first call it drops the root, so nothing is enumerated.
void DirectoryEnumerator::skipDescendants() { state_->pendingFolder.reset(); }

std::size_t DirectoryEnumerator::level() const { return state_->level; }

}  // namespace pelora
