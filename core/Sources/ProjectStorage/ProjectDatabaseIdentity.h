// What makes two locations one project: the database file they open. Every
// spelling of one place (with or without a trailing slash, through a
// symbolic link, under another name after a rename) and both the folder and
// the package of a project folder with one package have one identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "URL/URL.h"

namespace pelora {

struct ProjectDatabaseIdentity {
  // The device and inode of the database file, when it can be read.
  struct FileID {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileID&) const = default;
  };
  std::optional<FileID> file;
  // The database file's path with symbolic links resolved as far as it
  // exists: the identity of a file that cannot be read.
  std::string canonicalPath;

  // The identity of the database file at `databaseURL` (a "Project.sqlite").
  static ProjectDatabaseIdentity ofDatabaseFile(const URL& databaseURL);
  // The identity of the project that opening `url` opens: a package's
  // database, or that of the one valid package of a project folder. None for
  // anything else (no project there, a folder of several packages).
  static std::optional<ProjectDatabaseIdentity> ofLocation(const URL& url);

  // One text per identity, for keys and logs.
  std::string text() const;

  // Two identities are one file when both have a device and inode and these
  // agree, or, when either has none, when their paths agree.
  friend bool operator==(const ProjectDatabaseIdentity& a, const ProjectDatabaseIdentity& b) {
    if (a.file && b.file) return *a.file == *b.file;
    return a.canonicalPath == b.canonicalPath;
  }
};

}  // namespace pelora
