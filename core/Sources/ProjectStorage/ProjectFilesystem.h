// Finding the projects under a projects folder, and the dependency client
// through which the rest of the system touches small project files.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Data.h"
#include "Dependencies/Dependencies.h"
#include "ProjectStorage/ProjectLayout.h"
#include "URL/FileError.h"

namespace pelora {

// A projects folder that cannot be read.
struct ProjectScanError : std::exception {
  RootURL root;
  FileError underlying;

  ProjectScanError(RootURL root, FileError underlying);
  const char* what() const noexcept override { return message_.c_str(); }
  static ProjectScanError rootUnreadable(RootURL root, FileError underlying) {
    return ProjectScanError(std::move(root), std::move(underlying));
  }

 private:
  std::string message_;
};

// The walk that finds projects, depth first in listing order. A project
// folder yields its locations and is not entered; elsewhere each visible
// subdirectory is a standalone package (when it has the package extension
// and a database; never entered) or is walked in turn. Links to directories
// are followed; a directory the walk has already entered (same device and
// inode, as through a link cycle) is skipped. Unreadable directories yield
// nothing. Never fails.
struct ProjectScanner {
  ProjectLocator locator;

  void scan(const RootURL& directory, std::vector<ProjectLocation>& into) const;
};

// Registered as "projectFilesystemClient". Every operation is synchronous
// and may be called from any thread.
struct ProjectFilesystemClient {
  // Every project under a projects folder; throws ProjectScanError when the
  // folder itself cannot be listed.
  std::function<std::vector<ProjectLocation>(const RootURL&)> discoverProjects =
      unimplementedThrowing<std::vector<ProjectLocation>(const RootURL&)>("ProjectFilesystemClient.discoverProjects");
  // The bytes of a file; none when nothing exists at its path; throws
  // FileError when the item exists but cannot be read (a directory, say).
  std::function<std::optional<Data>(const URL&)> readFileIfExists =
      unimplementedThrowing<std::optional<Data>(const URL&)>("ProjectFilesystemClient.readFileIfExists");
  // Replaces the file whole, atomically: readers see the old or the new
  // bytes, never a part. Throws FileError; on failure the old file stays.
  std::function<void(const URL&, const Data&)> writeFileCoordinated =
      unimplementedThrowing<void(const URL&, const Data&)>("ProjectFilesystemClient.writeFileCoordinated");

  static constexpr std::string_view dependencyName = "projectFilesystemClient";
  static ProjectFilesystemClient liveValue();
  static ProjectFilesystemClient testValue() { return {}; }
};

}  // namespace pelora
