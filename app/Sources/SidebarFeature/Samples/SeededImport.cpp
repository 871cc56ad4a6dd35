/*
 * Fills a project database with made-up imports for previews and tests. The seed lists name folder
 * roots and files; `seed` turns them into a project, import batches, folders, items and photos,
 * and the preview functions run it on a freshly prepared database.
 */
#include "SidebarFeature/Samples/SeededImport.h"

#include <optional>

#include "Database/Connection.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Samples/SampleRecords.h"
#include "ProjectModel/Schema.h"
#include "RootedPaths/RootedPaths.h"
#include "UniformTypes/UTType.h"
#include "VolumeClient/VolumeClient.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

// "~" and "~/…" name the home folder ($HOME); "~user" is left as it is.
std::string expandingTilde(const std::string& path) {
  // `substr(1)` keeps the slash, so "~/Downloads" with the home "/home/user" becomes
  // "/home/user/Downloads", and a plain "~" becomes the home folder itself.
  if (path == "~" || path.starts_with("~/")) return xdg::homeDirectory() + path.substr(1);
  return path;
}

// Where the desktop mounts the user's removable and external volumes.
std::string volumeRoot(const std::string& pathOnVolume) {
  return "/media/" + VolumeClient::currentUserName() + "/" + pathOnVolume;
}

}  // namespace

// The second root lies inside the first, so the list also covers nested import folders.
const std::vector<SeededImport>& SeededImport::basic() {
  static const std::vector<SeededImport> seeds = {
      {"~/Pictures/Photography",
       {"2025/01-25 Folsom Jazz/a.jpg", "2026/01-26 Folsom Jazz/a.jpg", "2026/01-26 Folsom Jazz/b.jpg",
        "2026/02-15 Donner Lake/c.jpg"}},
      {"~/Pictures/Photography/2026/03-30 GFX 100RF", {"d.jpg", "e.jpg"}},
      {"~/Downloads", {"f.jpg"}},
  };
  return seeds;
}

// Copies the basic list and appends to it, so the basic seeds keep the same batch and file numbers
// in both. The user name is read once, on the first call.
const std::vector<SeededImport>& SeededImport::extended() {
  static const std::vector<SeededImport> seeds = [] {
    std::vector<SeededImport> all = basic();
    all.push_back({volumeRoot("SD Card/DCIM"),
                   {"100FUJI/DSCF1001.raf", "100FUJI/DSCF1002.raf", "101FUJI/DSCF2001.raf"}});
    all.push_back({volumeRoot("Archive/2026/Japan"), {"g.jpg", "h.jpg", "i.jpg"}});
    return all;
  }();
  return seeds;
}

// Numbers rows by order: the basic seeds give batch 1 files 1 to 4, batch 2 files 5 and 6, and
// batch 3 file 7. The ids are fixed, so a second run on the same database would repeat them.
void SeededImport::seed(const std::vector<SeededImport>& seeds, Connection& connection) {
  constexpr std::int64_t projectId = 1;
  insert(connection, ProjectSamples::draft(projectId, "Folders"));
  std::int64_t batchId = 0;
  std::int64_t fileId = 0;
  for (const SeededImport& seed : seeds) {
    ++batchId;
    const RootURL root = RootURL::fromFileSystemPath(expandingTilde(seed.root));
    insert(connection, ImportBatchSamples::sample(batchId, projectId, root.rawValue()));
    // The folder comes before its files because each item stores the folder's id.
    const std::int64_t folderId = ImportFolder::findOrInsert(connection, root, projectId);
    for (const std::string& file : seed.files) {
      auto relative = RelativeURL::fromURL(root.appendingPath(file), root);
      // Skipping before the increment keeps the file numbers free of gaps.
      if (!relative) continue;
      ++fileId;
      insert(connection, ImportItem{.id = fileId,
                                    .importBatchId = batchId,
                                    .location = ImportItemFile{folderId, *relative},
                                    .contentType = ContentType(UTType::jpeg())});
      ProjectItemSamples::insertWithImage(connection, fileId, fileId, projectId, fileId);
    }
  }
}

// Opens the transaction and hands its connection to the other overload, so all seeds are written
// together.
void SeededImport::seed(const std::vector<SeededImport>& seeds, const Database& database) {
  database.write([&](Connection& connection) { seed(seeds, connection); });
}

Database prepareSeededFoldersPreview(DependencyValues& values) {
  return preparePreviewDatabase(values, [](Connection& c) { SeededImport::seed(SeededImport::basic(), c); });
}

Database prepareSeededFoldersWithVolumesPreview(DependencyValues& values) {
  return preparePreviewDatabase(values, [](Connection& c) { SeededImport::seed(SeededImport::extended(), c); });
}

}  // namespace pelora
