// What the Folders section's request costs on a large project: 50,000 photos
// in 2,000 folders under three import folders, some files missing, read and
// built into its folder tree. Timed against the same three SELECTs stepped
// on the same connection in the same run without building any value; the
// ratio (request over bare statements) is printed beside both times.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport/BareStatements.h"
#include "BenchSupport/Timing.h"
#include "Database/Connection.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "SidebarFeature/FolderFiles.h"
#include "SidebarFeature/SidebarListBuilder.h"

namespace {

using namespace pelora;
using bench::stepBare;
using bench::timed;

constexpr std::int64_t photos = 50000;
constexpr std::int64_t folders = 2000;

// Three import folders (one watched); folder k lies under import folder k % 3
// as "<year>/Day <k>/"; photo i lies in folder i % 2,000. Every 100th photo
// is rejected and every 50th file is missing.
std::unique_ptr<Connection> makeProject() {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
    for (const char* root : {"file:///data/Photos/Studio/", "file:///data/Photos/Travel/", "file:///data/Archive/"})
      t.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)", std::string(root));
    t.execute("UPDATE importFolders SET watch = 'active' WHERE id = 2");
    for (std::int64_t i = 0; i < photos; ++i) {
      const std::int64_t folder = i % folders;
      const std::string relative = std::to_string(2000 + folder % 25) + "/Day%20" + std::to_string(folder) +
                                   "/IMG_" + std::to_string(10000 + i) + ".CR3";
      t.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                "VALUES (1, ?, ?, 'public.camera-raw-image')",
                folder % 3 + 1, relative);
      const auto item = t.lastInsertedRowID();
      if (i % 50 == 0) t.execute("INSERT INTO missingImportItems (importItemId) VALUES (?)", item);
      t.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", std::int64_t(i % 100 == 0 ? -1 : 0));
      const auto photo = t.lastInsertedRowID();
      t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
    }
  });
  return c;
}

Connection& project() {
  static const auto connection = makeProject();
  return *connection;
}

void FolderTreeOfFiftyThousandPhotos(benchmark::State& state) {
  auto& c = project();
  const FolderTreeRequest request{1};
  const auto value = request.fetch(c);
  if (value.files.size() != photos - photos / 100 || value.tree().totalCount() != photos - photos / 100) {
    state.SkipWithError("the fixture's files are not all in the tree");
    return;
  }
  const std::string files =
      "SELECT importItems.id, importFolders.rootUrl, importItems.relativeUrl FROM projectItems "
      "JOIN projectImages ON projectItems.primaryImageId = projectImages.id "
      "JOIN importItems ON projectImages.importItemId = importItems.id "
      "LEFT JOIN importFolders ON importItems.importFolderId = importFolders.id "
      "WHERE projectItems.projectId = ? AND projectItems.rating <> ?";
  const std::string importFolders =
      "SELECT importFolders.rootUrl, importFolders.watch, offlineImportFolders.importFolderId FROM importFolders "
      "LEFT JOIN offlineImportFolders ON importFolders.id = offlineImportFolders.importFolderId "
      "WHERE importFolders.projectId = ?";
  const std::string unavailable = "SELECT importItemId, isVolumeOffline, volumeName FROM unavailableImportItems";

  double fetch = 0, select = 0;
  for (auto _ : state) {
    const double seconds = timed([&] { benchmark::DoNotOptimize(request.fetch(c)); });
    fetch += seconds;
    select += timed([&] {
      stepBare(c, files, std::int64_t(1), std::int64_t(-1));
      stepBare(c, importFolders, std::int64_t(1));
      stepBare(c, unavailable);
    });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["request_ms"] = 1000 * fetch / iterations;
  state.counters["bare_select_ms"] = 1000 * select / iterations;
  state.counters["ratio_to_bare"] = fetch / select;
}
BENCHMARK(FolderTreeOfFiftyThousandPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// What the outline's update step costs on a project with 5,000 folders:
// the sidebar list built twice (before and after one folder gained a photo)
// and the two lists compared for equality and shape. Timed against building
// the folder tree of the same files in the same run; the ratio (list work
// over tree building) is printed beside both times.
constexpr std::int64_t listFolders = 5000;

std::vector<FolderTree::File> folderFiles(std::int64_t extraInFolder) {
  const RootURL anchor = *RootURL::fromRawValue("file:///data/Photos/");
  std::vector<FolderTree::File> files;
  for (std::int64_t k = 0; k < listFolders; ++k) {
    const auto folder = anchor.appendingDirectory(std::to_string(2000 + k % 25) + "/Day " + std::to_string(k));
    files.push_back({folder, anchor, std::nullopt});
    if (k == extraInFolder) files.push_back({folder, anchor, std::nullopt});
  }
  return files;
}

std::int64_t rowCount(const std::vector<SidebarList::Row>& rows) {
  std::int64_t count = 0;
  for (const auto& row : rows) count += 1 + rowCount(row.children);
  return count;
}

void SidebarListOfFiveThousandFolders(benchmark::State& state) {
  const std::vector<FolderTree::Folder> importFolders = {{*RootURL::fromRawValue("file:///data/Photos/"), {}, false}};
  const auto before = folderFiles(-1);
  SidebarFeature::State a, b;
  a.folders.folderFiles = SharedFetch<FolderFiles>(FolderFiles(before, importFolders));
  b.folders.folderFiles = SharedFetch<FolderFiles>(FolderFiles(folderFiles(1234), importFolders));
  {
    const SidebarList first = sidebarList(a), second = sidebarList(b);
    if (rowCount(first.sections.at(2).rows) < listFolders || first == second || !first.hasSameShape(second) ||
        first.shape() != second.shape()) {
      state.SkipWithError("the two lists are not 5,000 folder rows of one shape");
      return;
    }
  }

  double list = 0, tree = 0;
  for (auto _ : state) {
    const double seconds = timed([&] {
      const SidebarList first = sidebarList(a);
      const SidebarList second = sidebarList(b);
      benchmark::DoNotOptimize(first == second);
      benchmark::DoNotOptimize(first.hasSameShape(second));
    });
    list += seconds;
    tree += timed([&] { benchmark::DoNotOptimize(FolderTree(before, importFolders)); });
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["list_ms"] = 1000 * list / iterations;
  state.counters["folder_tree_ms"] = 1000 * tree / iterations;
  state.counters["ratio_to_tree"] = list / tree;
}
BENCHMARK(SidebarListOfFiveThousandFolders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
