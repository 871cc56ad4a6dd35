// The client through which the system touches project storage: recognising
// and locating project folders and packages, creating them (empty or from a
// copy of another project's database), renaming them, backing a database up,
// and opening, handing out, re-pointing and closing the database of an open
// project. Registered as `projectStorageClient`; its live value drives one
// `ProjectStorageService` per process. Every operation blocks its caller and
// may be called from any thread.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "ProjectStorage/ProjectLayout.h"
#include "URL/URL.h"

namespace pelora {

// A project database, by the URL of its "Project.sqlite". Keys the open
// sessions.
struct ProjectDatabaseReference {
  URL fileUrl;

  explicit ProjectDatabaseReference(URL fileUrl) : fileUrl(std::move(fileUrl)) {}
  // The database of a package.
  explicit ProjectDatabaseReference(const ProjectPackage& package) : fileUrl(package.databaseURL()) {}

  // "ProjectDatabaseReference(<file URL>)".
  std::string description() const { return "ProjectDatabaseReference(" + fileUrl.absoluteString() + ")"; }
  bool operator==(const ProjectDatabaseReference&) const = default;
};

struct CreateProjectFolderRequest {
  ProjectFolder folder;
  ProjectPackage package;
  std::optional<ProjectDatabaseReference> copyFromDatabase;

  // Without a package, the folder's default package.
  explicit CreateProjectFolderRequest(ProjectFolder folder, std::optional<ProjectPackage> package = std::nullopt,
                                      std::optional<ProjectDatabaseReference> copyFromDatabase = std::nullopt)
      : folder(folder),
        package(package ? std::move(*package) : folder.defaultPackage()),
        copyFromDatabase(std::move(copyFromDatabase)) {}
  bool operator==(const CreateProjectFolderRequest&) const = default;
};

struct CreateProjectPackageRequest {
  ProjectPackage package;
  std::optional<ProjectDatabaseReference> copyFromDatabase;
  bool operator==(const CreateProjectPackageRequest&) const = default;
};

// A location that holds no recognisable project.
struct UnrecognizedProjectType : std::exception {
  URL url;
  explicit UnrecognizedProjectType(URL url);
  // "There is no project at “<last component>”."
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

// The body given a project's database: runs in the caller's thread, may throw.
using ProjectDatabaseBody = std::function<void(const Database&)>;

struct ProjectStorageClient {
  // A complete copy in "Backups/Project-<yyyyMMddHHmmss UTC>-<channel>-
  // <version>.sqlite" of the package; answers its URL.
  std::function<URL(const ProjectDatabaseReference&)> backupProjectDatabase =
      unimplementedThrowing<URL(const ProjectDatabaseReference&)>("ProjectStorageClient.backupProjectDatabase");
  // Forgets the session; its pool and scratch files end with their last holder.
  std::function<void(const ProjectDatabaseReference&)> closeProjectDatabase =
      unimplementedThrowing<void(const ProjectDatabaseReference&)>("ProjectStorageClient.closeProjectDatabase");
  // Deletes the scratch files of earlier runs.
  std::function<void()> purgeHostScratch = unimplemented<void()>("ProjectStorageClient.purgeHostScratch");
  // Waits for the recent copies that closings are taking of their projects'
  // databases (on threads of their own) to end.
  std::function<void()> awaitRecentCopies = [] {};
  // The folder, its exports directory and its package with a database.
  std::function<void(const CreateProjectFolderRequest&)> createProjectFolder =
      unimplementedThrowing<void(const CreateProjectFolderRequest&)>("ProjectStorageClient.createProjectFolder");
  // The package with a new database, or a copy of `copyFromDatabase`.
  std::function<void(const CreateProjectPackageRequest&)> createProjectPackage =
      unimplementedThrowing<void(const CreateProjectPackageRequest&)>("ProjectStorageClient.createProjectPackage");
  // Moves the folder (and its package) or the package to the new name.
  std::function<ProjectLocation(const ProjectLocation&, const std::string&)> renameProjectLocation =
      unimplementedThrowing<ProjectLocation(const ProjectLocation&, const std::string&)>(
          "ProjectStorageClient.renameProjectLocation");
  // The session's database; none without a session.
  std::function<std::optional<Database>(const ProjectDatabaseReference&)> getProjectDatabase =
      unimplemented<std::optional<Database>(const ProjectDatabaseReference&)>(
          "ProjectStorageClient.getProjectDatabase");
  // Migrates and prepares the database, runs the body on it, then opens the
  // project's session.
  std::function<void(const ProjectDatabaseReference&, const ProjectDatabaseBody&)> prepareProject =
      unimplementedThrowing<void(const ProjectDatabaseReference&, const ProjectDatabaseBody&)>(
          "ProjectStorageClient.prepareProject");
  // Re-points the session at the database now at the URL.
  std::function<void(const ProjectDatabaseReference&, const URL&)> updateAttachedProjectPath =
      unimplementedThrowing<void(const ProjectDatabaseReference&, const URL&)>(
          "ProjectStorageClient.updateAttachedProjectPath");
  std::function<bool(const URL&)> isProjectFolder =
      unimplemented<bool(const URL&)>("ProjectStorageClient.isProjectFolder", false);
  std::function<bool(const URL&)> isProjectPackage =
      unimplemented<bool(const URL&)>("ProjectStorageClient.isProjectPackage", false);
  std::function<std::optional<ProjectLocation>(const URL&)> locateProject =
      unimplemented<std::optional<ProjectLocation>(const URL&)>("ProjectStorageClient.locateProject");
  std::function<ProjectLocation(const URL&)> locateProjectFolder =
      unimplementedThrowing<ProjectLocation(const URL&)>("ProjectStorageClient.locateProjectFolder");
  std::function<ProjectLocation(const URL&)> locateProjectPackage =
      unimplementedThrowing<ProjectLocation(const URL&)>("ProjectStorageClient.locateProjectPackage");
  // Runs the body on the database file itself: no migration, no session.
  std::function<void(const ProjectDatabaseReference&, const ProjectDatabaseBody&)> withDirectProjectDatabase =
      unimplementedThrowing<void(const ProjectDatabaseReference&, const ProjectDatabaseBody&)>(
          "ProjectStorageClient.withDirectProjectDatabase");

  // The item that holds the project at `url`: the folder of a `folder`
  // location, else the package. Throws UnrecognizedProjectType.
  URL projectRootURL(const URL& url) const;

  static constexpr std::string_view dependencyName = "projectStorageClient";
  static ProjectStorageClient liveValue();
  static ProjectStorageClient testValue() { return {}; }
};

}  // namespace pelora

template <>
struct std::hash<pelora::ProjectDatabaseReference> {
  std::size_t operator()(const pelora::ProjectDatabaseReference& reference) const noexcept {
    return std::hash<pelora::URL>()(reference.fileUrl);
  }
};
