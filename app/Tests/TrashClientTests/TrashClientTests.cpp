// Moving files to the Trash with an outcome per URL, putting them back, and
// plans that keep photos and their files together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"
#include "TrashClient/TrashClient.h"
#include "TrashClient/TrashPlan.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

URL fileURL(const std::string& path) { return URL::fileURL(path, false); }

// The order of the members matters. The directory is made first because `dataHome` takes its path
// from it, and the client comes last so that XDG_DATA_HOME already points there. Destruction runs
// the other way, restoring the variable before the directory goes.
class TrashClientLive : public ::testing::Test {
 protected:
  TrashClientLive() : dataHome("XDG_DATA_HOME", (real() / "data").string()) {
    fs::create_directories(real() / "Photos");
    // The stream is a temporary, closed and flushed at the end of the statement, so the bytes are
    // on disk when a test begins.
    std::ofstream(real() / "Photos" / "a.jpg") << "pixels";
  }
  // Resolves symbolic links in the temporary path, so that URLs built from it can be compared with
  // those the client returns. The directory must exist, or `canonical` throws.
  fs::path real() const { return fs::canonical(temporary.path()); }

  testing::TemporaryDirectory temporary;
  testing::ScopedEnvironmentVariable dataHome;
  TrashClient client = TrashClient::liveValue();
};

TEST_F(TrashClientLive, MovesAndRestoresAnItemIntact) {
  URL photo = fileURL((real() / "Photos" / "a.jpg").string());
  URL gone = fileURL((real() / "Photos" / "gone.jpg").string());
  auto result = client.moveToTrash({photo, gone});
  ASSERT_EQ(result.outcomes.size(), 2u);
  // Points into `result`, which therefore has to stay alive to the end of the test. It is null for
  // an outcome other than a trashed item.
  const TrashedItem* item = result.outcomes.at(photo).trashedItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->sourceURL, photo);
  // The Trash lies in the data home set by the fixture, so the user's own is left alone. Nothing
  // there has the name yet, and the file keeps it.
  EXPECT_EQ(item->trashURL, fileURL((real() / "data" / "Trash" / "files" / "a.jpg").string()));
  EXPECT_EQ(result.outcomes.at(gone), TrashOutcome::alreadyGone());
  EXPECT_TRUE(result.error);  // the missing one could not be moved
  EXPECT_FALSE(fs::exists(photo.fileSystemPath()));

  // Onto an item that took its place: refused, both stay.
  std::ofstream(photo.fileSystemPath()) << "newer";
  // Restoring must not overwrite. The newer file has the old path, so the call throws and the
  // trashed one stays where it is.
  EXPECT_THROW(client.restoreFromTrash(*item), FileError);
  EXPECT_TRUE(fs::exists(item->trashURL.fileSystemPath()));
  // With the path free again the same item is restored, so the refused attempt has not used it up.
  fs::remove(photo.fileSystemPath());

  EXPECT_EQ(client.restoreFromTrash(*item), photo);
  std::ifstream in(photo.fileSystemPath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "pixels");
  // A trashed file has a record in `info` beside the file in `files`. Both folders must be empty,
  // or the Trash would list something that is no longer there.
  EXPECT_TRUE(fs::is_empty(real() / "data" / "Trash" / "info"));
  EXPECT_TRUE(fs::is_empty(real() / "data" / "Trash" / "files"));
}

TEST(TrashClient, AnEmptyRequestAsksNothingAndWhatStaysIsLogged) {
  int asked = 0;
  auto client = TrashClient::live([&](const std::vector<URL>&) {
    ++asked;
    // Claims nothing: no item moved and no error. The client has to find out for itself what
    // became of the URL.
    return TrashClient::RecycleOutcome{};
  });
  auto empty = client.moveToTrash({});
  EXPECT_TRUE(empty.outcomes.empty());
  EXPECT_FALSE(empty.error);
  EXPECT_EQ(asked, 0);

  testing::TemporaryDirectory directory;
  // The directory merely serves as something that exists. The function above does not touch it, so
  // it is reported as still on disk.
  URL present = fileURL(directory.path().string());
  // Started after the empty request, so the single line expected below belongs to the second call.
  LogCapture log;
  auto result = client.moveToTrash({present});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(result.outcomes.at(present), TrashOutcome::stillOnDisk());
  EXPECT_EQ(log.messages("PhotoEditor", "TrashClient"),
            std::vector<std::string>{"moveToTrash: trashed 0 of 1: no error reported"});
}

TEST(TrashClient, TheTestValueReportsEachOperation) {
  TrashClient client;
  // Both messages begin with this text, one for each operation. Even an empty list throws here,
  // while the live client answers it without asking.
  ExpectedIssues issues("Unimplemented: 'TrashClient.");
  EXPECT_THROW(client.moveToTrash({}), UnimplementedError);
  EXPECT_THROW(client.restoreFromTrash({fileURL("/a"), fileURL("/b")}), UnimplementedError);
  EXPECT_EQ(issues.matched(), 2);
}

// Plans -----------------------------------------------------------------------

struct File {
  std::string parentId;
  int childId = 0;
  // Rows with the same URL share one file. Without a URL the file can't be found, and the parent
  // has to stay.
  std::optional<URL> url;
  // When false, the parent is kept, and so is each parent that shares a file with it.
  bool isDisposable = true;
};

using Plan = TrashPlan<File>;
using Parents = std::unordered_set<std::string>;

URL at(const std::string& name) { return fileURL("/p/" + name); }
TrashedItem trashed(const std::string& name) { return {at(name), fileURL("/trash/" + name)}; }

// A move that trashes everything but the named files, which stay on disk.
std::function<TrashResult(const std::vector<URL>&)> movingAllBut(std::vector<std::string> failing,
                                                                 std::vector<URL>* asked = nullptr) {
  // `failing` is copied because the returned function outlives this call. `asked` is a bare
  // pointer, so its vector must live as long as the function is used.
  return [failing, asked](const std::vector<URL>& urls) {
    // Replaces the whole vector, so a request for nothing leaves it empty.
    if (asked) *asked = urls;
    std::vector<TrashedItem> moved;
    std::vector<URL> stayed;
    for (const auto& url : urls) {
      std::string name = url.lastPathComponent();
      if (std::find(failing.begin(), failing.end(), name) != failing.end()) {
        stayed.push_back(url);
      } else {
        moved.push_back(trashed(name));
      }
    }
    // The arguments are the moved items, the URLs already gone, those still on disk, and the
    // error. None is given, even when files have stayed.
    return TrashResult::make(moved, {}, stayed, nullptr);
  };
}

TEST(TrashPlan, AChainOfSharedFilesKeepsEveryParentWhenOneFileFails) {
  // A and B share f, B and C share g; only C's own file h fails.
  std::vector<File> items = {{"A", 1, at("f")}, {"A", 2, at("a")}, {"B", 3, at("f")},
                             {"B", 4, at("g")}, {"C", 5, at("g")}, {"C", 6, at("h")}};
  Plan plan(Parents{"A", "B", "C"}, items);
  // Six rows become four URLs in path order, since f and g are each asked for once.
  EXPECT_EQ(plan.urlsToTrash, (std::vector<URL>{at("a"), at("f"), at("g"), at("h")}));
  EXPECT_EQ(plan.childIdsByURL.at(at("f")), (std::vector<int>{1, 3}));

  LogCapture log;
  auto resolution = plan.execute(movingAllBut({"h"}));
  // h stays, so C stays and needs g back. B shares g, so it stays and needs f back, and through f
  // this reaches A. One failure therefore keeps all three.
  EXPECT_EQ(resolution.keptParentIds, (Parents{"A", "B", "C"}));
  EXPECT_TRUE(resolution.removeParentIds.empty());
  // These are the files that did move and now have to return. h is not among them because it
  // stayed in place.
  EXPECT_EQ(resolution.itemsToRestore, (std::vector<TrashedItem>{trashed("a"), trashed("f"), trashed("g")}));
  EXPECT_TRUE(resolution.locationsByChild.empty());
  EXPECT_TRUE(log.messages("PhotoEditor", "TrashPlan").empty());

  // The same plan is run a second time, so `execute` must not use it up.
  auto clean = plan.execute(movingAllBut({}));
  EXPECT_EQ(clean.removeParentIds, (Parents{"A", "B", "C"}));
  EXPECT_TRUE(clean.itemsToRestore.empty());
  EXPECT_EQ(clean.locationsByChild.at(3), trashed("f"));
  // Counted by child and not by file: f and g each stand for two children.
  EXPECT_EQ(clean.locationsByChild.size(), 6u);
}

TEST(TrashPlan, UndisposableAndMissingParentsStayWithEveryoneWhoSharesTheirFiles) {
  std::vector<File> items = {{"Offline", 1, at("x"), false}, {"Sharer", 2, at("x")}, {"Sharer", 3, at("s")},
                             {"Lost", 4, std::nullopt},      {"Free", 5, at("c")},  {"Unasked", 6, at("u")},
                             {"Gone", 7, at("gone")}};
  Plan plan(Parents{"Offline", "Sharer", "Lost", "Free", "Empty", "Gone"}, items);
  // "Offline" may not be disposed of and shares x with "Sharer", which keeps "Sharer" and so its
  // other file s too. "Lost" has no URL and "Empty" has no files at all.
  EXPECT_EQ(plan.keptParentIds, (Parents{"Offline", "Sharer", "Lost", "Empty"}));
  // "Unasked" is not in the requested parents, but its row still puts u in the list.
  EXPECT_EQ(plan.urlsToTrash, (std::vector<URL>{at("c"), at("gone"), at("u")}));

  auto resolution = plan.execute([](const std::vector<URL>&) {
    // "gone" was not moved and is not there; "u" gets no outcome at all.
    return TrashResult::make({trashed("c")}, {at("gone")}, {}, nullptr);
  });
  // A file that was already gone does not hold its parent back: "Gone" goes just as "Free" does,
  // though it has no new location to record.
  EXPECT_EQ(resolution.removeParentIds, (Parents{"Free", "Gone"}));
  // A URL without an outcome counts as not moved, so its parent stays.
  EXPECT_TRUE(resolution.keptParentIds.count("Unasked"));
  EXPECT_EQ(resolution.locationsByChild, (std::unordered_map<int, TrashedItem>{{5, trashed("c")}}));
  EXPECT_TRUE(resolution.itemsToRestore.empty());
}

TEST(TrashPlan, AFailingMoveRemovesNothingAndIsLogged) {
  Plan plan(Parents{"A"}, {{"A", 1, at("a")}});
  LogCapture log;
  // The return type is written out because a body that only throws would be deduced as void.
  // `execute` catches the exception and keeps the parents.
  auto resolution = plan.execute([](const std::vector<URL>&) -> TrashResult { throw std::runtime_error("no Trash"); });
  EXPECT_EQ(resolution.keptParentIds, Parents{"A"});
  EXPECT_TRUE(resolution.removeParentIds.empty());
  EXPECT_EQ(log.messages("PhotoEditor", "TrashPlan"), std::vector<std::string>{"Move to trash failed: no Trash"});

  // An empty plan still asks, with nothing.
  std::vector<URL> asked = {at("sentinel")};
  Plan empty(Parents{}, {});
  empty.execute(movingAllBut({}, &asked));
  // The sentinel disappears only if the move was really called, and with an empty list.
  EXPECT_TRUE(asked.empty());
}

TEST(TrashPlan, RestoresComeInPathOrderWhateverTheOutcomes) {
  // A decomposed "é" sorts as its precomposed form (U+00E9), after "f",
  // though its bytes start with "e".
  std::vector<File> items = {{"P", 1, at("c.jpg")}, {"P", 2, at("b.jpg")}, {"P", 3, at("e\xCC\x81.jpg")},
                             {"P", 4, at("f.jpg")}, {"P", 5, at("z.jpg")}};
  Plan plan(Parents{"P"}, items);
  // `resolve` takes a result that has already been produced, so the move is called by hand here.
  // z.jpg fails and keeps P, and the other four have to go back.
  auto resolution = plan.resolve(movingAllBut({"z.jpg"})(plan.urlsToTrash));
  EXPECT_EQ(resolution.itemsToRestore, (std::vector<TrashedItem>{trashed("b.jpg"), trashed("c.jpg"), trashed("f.jpg"),
                                                                 trashed("e\xCC\x81.jpg")}));
}

}  // namespace
}  // namespace pelora
