// What a project looks like on disk and how a place on disk is recognised as
// one. A project package is a directory "<name>.peloraproject" holding the
// database "Project.sqlite" (its presence makes the package), the sidecar
// "Project.json" and the cover "Project.jpg". A project folder is a directory
// holding "Exports" (its presence makes the folder) and one or more packages;
// a package elsewhere stands alone and exports to "<name> Exports" beside it.
// Every name is fixed and compared exactly. The probes read the disk afresh
// on each call and never fail: an unreadable place reads as no project.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "UniformTypes/UTType.h"
#include "URL/URL.h"

namespace pelora {

struct ProjectSidecar;

// The names of the exports and originals directories inside a project
// folder. Persisted nowhere: every folder carries the default.
struct ProjectFolderConfiguration {
  std::string exportsPath;
  std::string originalsPath;

  static ProjectFolderConfiguration defaultConfiguration() { return {"Exports", "Originals"}; }

  PELORA_RECORD(ProjectFolderConfiguration, exportsPath, originalsPath)
};

struct ProjectPackage;

struct ProjectFolder {
  RootURL url;
  ProjectFolderConfiguration configuration = ProjectFolderConfiguration::defaultConfiguration();

  RootURL exportsURL() const { return url.appendingDirectory(configuration.exportsPath); }
  RootURL originalsURL() const { return url.appendingDirectory(configuration.originalsPath); }
  URL fileURL() const { return url.url(); }
  // The package a new folder is created with: "<folder name>.peloraproject"
  // inside it (/Shoots/Trip/ gives /Shoots/Trip/Trip.peloraproject/).
  ProjectPackage defaultPackage() const;

  PELORA_RECORD(ProjectFolder, url, configuration)
};

struct ProjectPackage {
  RootURL url;

  static constexpr std::string_view fileExtension = "peloraproject";
  static constexpr std::string_view databaseFileName = "Project.sqlite";
  static constexpr std::string_view sidecarFileName = "Project.json";
  static constexpr std::string_view coverFileName = "Project.jpg";

  URL fileURL() const { return url.url(); }
  // The last path component without its extension, whatever that is.
  std::string name() const;
  URL databaseURL() const;
  URL sidecarURL() const;
  URL coverURL() const;
  // "<name> <suffix>" beside the package; none without a parent.
  std::optional<RootURL> siblingURL(std::string_view suffix) const;
  std::optional<RootURL> exportsURL(const ProjectFolderConfiguration& configuration) const {
    return siblingURL(configuration.exportsPath);
  }

  PELORA_RECORD(ProjectPackage, url)
};

// A handle on a project by its name and its package's URL.
struct ProjectPackageReference {
  std::string name;
  URL url;

  explicit ProjectPackageReference(std::string name, URL url) : name(std::move(name)), url(std::move(url)) {}
  explicit ProjectPackageReference(const ProjectPackage& package) : name(package.name()), url(package.fileURL()) {}
  bool operator==(const ProjectPackageReference&) const = default;
};

// Where a project lives. Match a case with std::get_if on `value`.
struct ProjectLocation {
  // A project folder with exactly one valid package: addressed as the folder.
  struct Folder {
    ProjectFolder folder;
    ProjectPackage package;
    bool operator==(const Folder&) const = default;
  };
  // One of two or more valid packages of a project folder: addressed as the
  // package.
  struct PackageInFolder {
    ProjectFolder folder;
    ProjectPackage package;
    bool operator==(const PackageInFolder&) const = default;
  };
  // A package whose parent is not a project folder.
  struct Standalone {
    ProjectPackage package;
    bool operator==(const Standalone&) const = default;
  };

  std::variant<Folder, PackageInFolder, Standalone> value;

  static ProjectLocation folder(ProjectFolder folder, ProjectPackage package) {
    return {Folder{std::move(folder), std::move(package)}};
  }
  static ProjectLocation packageInFolder(ProjectFolder folder, ProjectPackage package) {
    return {PackageInFolder{std::move(folder), std::move(package)}};
  }
  static ProjectLocation standalone(ProjectPackage package) { return {Standalone{std::move(package)}}; }

  const ProjectPackage& package() const;
  // The folder of `folder` and `packageInFolder`.
  std::optional<ProjectFolder> folder() const;
  // The folder's URL for `folder`, the package's otherwise.
  const RootURL& url() const;
  // The folder's name as it stands for `folder`; the package's name without
  // its extension otherwise.
  std::string displayName() const;
  // The folder's exports directory; for `standalone` "<name> Exports"
  // beside the package (none without a parent).
  std::optional<RootURL> exportsURL() const;
  // Named as displayed, pointing at the package (also for `folder`).
  ProjectPackageReference packageReference() const;

  // The sidecar of the package: none when there is none or it cannot be
  // decoded; throws FileError when it exists but cannot be read.
  std::optional<ProjectSidecar> readSidecar() const;
  // The file system's birth time of the package directory, where it keeps one.
  std::optional<Date> packageCreationDate() const;
  // The modification time of the cover; none when there is no cover.
  std::optional<Date> coverModificationDate() const;

  bool operator==(const ProjectLocation&) const = default;
};

// The errors of project storage, each with a fixed English text naming the
// project concerned between curly quotation marks.
struct ProjectStorageError : std::exception {
  enum class Code {
    missingProjectDatabase,           // url: the missing Project.sqlite
    notAProjectFolder,                // url: the folder
    noParentDirectory,                // url: the project
    noProjectPackageInFolder,         // url: the folder
    multipleProjectPackagesInFolder,  // url: the folder
    projectAlreadyExists,             // url: the target
    failedToCreateProjectFiles,       // url: the package or folder
    failedToCreateProjectDatabase,    // url: the database file
    databaseNotFound,                 // no payload
    invalidProjectName,               // name: the name refused
  };

  Code code;
  std::optional<URL> url;
  std::string name;

  ProjectStorageError(Code code, std::optional<URL> url, std::string name = {});
  static ProjectStorageError invalidProjectName(std::string name) {
    return ProjectStorageError(Code::invalidProjectName, std::nullopt, std::move(name));
  }

  // The project name of a URL: its last component, without the extension
  // when that is "peloraproject".
  static std::string projectName(const URL& url);

  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const ProjectStorageError& a, const ProjectStorageError& b) {
    return a.code == b.code && a.url == b.url && a.name == b.name;
  }

 private:
  std::string description_;
};

// Whether a name can become a project's folder or package name: not empty,
// not "." or "..", and holding neither "/" nor NUL.
bool isValidProjectName(std::string_view name);

// The content types of projects. Each is made once, on first use.
struct ProjectContentTypes {
  static const UTType& projectFolder();         // exported, conforms to folder
  static const UTType& projectPackage();        // exported, conforms to package
  static const UTType& legacyProjectPackage();  // the older identifier, still accepted
  // The type of the extension "sqlite"; its absence is a fatal error.
  static const UTType& sqlite();
  // The content type of the item at a URL, as the resource values give it
  // (a package's type for "*.peloraproject"); none when it cannot be read.
  static std::optional<UTType> contentType(const URL& url);
};

// Classifies directories and packages. Every URL is a directory RootURL.
struct ProjectLocator {
  ProjectFolderConfiguration configuration = ProjectFolderConfiguration::defaultConfiguration();

  // The visible subdirectories (links to directories count), in listing
  // order, addressed below `directory`. Empty when it cannot be listed.
  std::vector<RootURL> subdirectories(const RootURL& directory) const;
  // Its exports directory exists as a directory; nothing else is looked at.
  bool isProjectFolder(const RootURL& directory) const;
  // The subdirectories whose extension is exactly "peloraproject".
  std::vector<ProjectPackage> candidatePackages(const RootURL& directory) const;
  // A directory holding "Project.sqlite", whatever its extension.
  std::optional<ProjectPackage> package(const RootURL& url) const;
  bool isProjectPackage(const RootURL& url) const { return package(url).has_value(); }
  // The candidates that are valid packages.
  std::vector<ProjectPackage> packages(const RootURL& directory) const;
  // A project folder with at least one valid package.
  bool containsProjects(const RootURL& directory) const;
  // The locations of a project folder: one `folder`, or a `packageInFolder`
  // per package when there are several; empty for anything else.
  std::vector<ProjectLocation> locations(const RootURL& directory) const;
  // The folder's one location, or throws ProjectStorageError
  // (notAProjectFolder, multipleProjectPackagesInFolder,
  // missingProjectDatabase of the first candidate, noProjectPackageInFolder).
  ProjectLocation locateProjectFolder(const RootURL& directory) const;
  // The location of a package, by what its parent is; none when `url` is
  // no package. Never throws.
  std::optional<ProjectLocation> locateProjectPackage(const RootURL& url) const;
};

}  // namespace pelora

namespace pelora::detail {
inline std::size_t combineHashes(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
}  // namespace pelora::detail

template <>
struct std::hash<pelora::ProjectFolderConfiguration> {
  std::size_t operator()(const pelora::ProjectFolderConfiguration& c) const noexcept {
    return pelora::detail::combineHashes(std::hash<std::string>()(c.exportsPath),
                                         std::hash<std::string>()(c.originalsPath));
  }
};
template <>
struct std::hash<pelora::ProjectFolder> {
  std::size_t operator()(const pelora::ProjectFolder& f) const noexcept {
    return pelora::detail::combineHashes(std::hash<pelora::RootURL>()(f.url),
                                         std::hash<pelora::ProjectFolderConfiguration>()(f.configuration));
  }
};
template <>
struct std::hash<pelora::ProjectPackage> {
  std::size_t operator()(const pelora::ProjectPackage& p) const noexcept { return std::hash<pelora::RootURL>()(p.url); }
};
template <>
struct std::hash<pelora::ProjectPackageReference> {
  std::size_t operator()(const pelora::ProjectPackageReference& r) const noexcept {
    return pelora::detail::combineHashes(std::hash<std::string>()(r.name), std::hash<pelora::URL>()(r.url));
  }
};
template <>
struct std::hash<pelora::ProjectLocation> {
  std::size_t operator()(const pelora::ProjectLocation& l) const noexcept {
    std::size_t seed = l.value.index();
    if (auto folder = l.folder()) seed = pelora::detail::combineHashes(seed, std::hash<pelora::ProjectFolder>()(*folder));
    return pelora::detail::combineHashes(seed, std::hash<pelora::ProjectPackage>()(l.package()));
  }
};
