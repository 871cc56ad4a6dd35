/*
 * Checks how an import request is screened before a batch is written, first through the plain
 * functions and then through the dialog's store. The function tests cover refusal by folder, the
 * folders taken from the environment, asset identifiers and emptiness. The store tests send a
 * request, receive the follow-up actions in their exact order and then count or read the rows in
 * the project database. That order is part of what is checked: library images go first as an asset
 * batch, then an alert, then the remaining files as a new request.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DialogFixture.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogInternal.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotosLibraryClient/PhotosLibraryFolderAssets.h"
#include "ProjectModel/ProjectGroup.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace testing;

// One identifier serves both sides of the screening: as the stem of a file name inside the
// library, and as the asset that file must turn into.
const std::string kAsset = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
const std::string kLibrary = "/home/u/Pictures/Photos Library.photoslibrary";

ImportRequest drop(std::vector<URL> urls) { return FilesDragAndDropImportRequest{std::move(urls), std::nullopt}; }
ImportRequest files(std::vector<URL> urls) { return FilesImportRequest{std::move(urls), {}, std::nullopt, std::nullopt}; }
// Builds the full local identifier by adding the suffix "/L0/001" to the bare UUID that a library
// file is named after.
PhotosAssetLocalIdentifier asset(const std::string& uuid) { return {uuid + "/L0/001"}; }

// A mounted volume at the given path. The tests vary only the path and the camera card flag, which
// decides whether its files go to the transfer window.
SourceVolume card(const std::string& path, bool isCameraCard = true) {
  return SourceVolume{folderURL(path), std::nullopt, true, true, isCameraCard, std::nullopt, std::nullopt};
}

class ScreeningTest : public DialogFixture {};

TEST(ImportRequestScreening, RefusesLibraryAndTemporaryFilesByWholeComponentsAndKeepsTheRestInOrder) {
  // The folders are passed in by hand, so the outcome does not depend on this machine's TMPDIR.
  const std::vector<URL> temporary = {folderURL("/tmp"), folderURL("/var/folders")};
  const auto screened = removeUnaddableFiles(
      files({file("/tmp/a.jpg"), file("/P/b.jpg"), file("/tmpfiles/c.jpg"), folderURL("/tmp/Trip"),
             file(kLibrary + "/originals/x.heic"), file("/var/folders/ab/notes.txt"), file("/P/d.CR3")}),
      temporary);
  // "/tmpfiles/c.jpg" begins with the text "/tmp" but its first component is "tmpfiles", so it
  // stays. A plain prefix comparison would lose it.
  EXPECT_EQ(screened.request, files({file("/P/b.jpg"), file("/tmpfiles/c.jpg"), file("/P/d.CR3")}));
  // notes.txt is missing from both lists: it is taken out of the request as a temporary file, yet
  // not reported, since the alert speaks of images.
  EXPECT_EQ(screened.refusedImages,
            (std::vector<URL>{file("/tmp/a.jpg"), folderURL("/tmp/Trip"), file(kLibrary + "/originals/x.heic")}))
      << "a folder counts as the images it holds, a text file for nothing";

  // The watched root lies under "/tmp" on purpose, so an unchanged request shows that the kind of
  // request exempts it and not its path.
  const ImportRequest watched = WatchedFolderRequest{root("/tmp/watched")};
  EXPECT_EQ(removeUnaddableFiles(watched, temporary).request, watched) << "only files and drops are screened";
}

// The live folders refuse by whole components; $TMPDIR adds its folder once.
TEST(TemporaryDirectories, TheLiveFoldersRefuseTheirFilesAndTheTestValueNone) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied at once because changing the environment may invalidate the pointer getenv
  // returned. The pointer itself is later used just to tell unset from set.
  const std::string savedValue = saved ? saved : "";
  ::unsetenv("TMPDIR");
  // With TMPDIR unset the list holds exactly these two folders, in this order. The later sizes of
  // 2 are measured against it.
  const auto live = TemporaryDirectoriesKey::liveValue();
  EXPECT_EQ(live, (std::vector<URL>{folderURL("/tmp"), folderURL("/var/tmp")}));
  const auto screened = removeUnaddableFiles(
      files({file("/tmp/a.jpg"), file("/var/tmp/x/b.jpg"), file("/tmpfiles/c.jpg"), file("/var/tmpx/d.jpg")}), live);
  EXPECT_EQ(screened.request, files({file("/tmpfiles/c.jpg"), file("/var/tmpx/d.jpg")}));

  ::setenv("TMPDIR", "/tmp/", 1);
  // The trailing slash in "/tmp/" makes no second entry: it names the folder already listed, so
  // the count stays 2.
  EXPECT_EQ(TemporaryDirectoriesKey::liveValue().size(), 2u) << "/tmp is there already";
  ::setenv("TMPDIR", "/scratch/u/tmp", 1);
  EXPECT_EQ(TemporaryDirectoriesKey::liveValue().back(), folderURL("/scratch/u/tmp"));
  ::setenv("TMPDIR", "relative/tmp", 1);
  EXPECT_EQ(TemporaryDirectoriesKey::liveValue().size(), 2u) << "only an absolute folder";
  // The environment belongs to the whole process, so later tests would see the last value set
  // above. The checks before this line are EXPECT and not ASSERT, which lets a failing one still
  // reach the restore.
  if (saved) ::setenv("TMPDIR", savedValue.c_str(), 1); else ::unsetenv("TMPDIR");

  // The test value is an empty list, so even files under "/tmp" pass unchanged. Store tests that
  // need a refusal must have temporary folders set in their dependencies.
  EXPECT_TRUE(TemporaryDirectoriesKey::testValue().empty());
  const auto all = files({file("/tmp/a.jpg"), file("/var/tmp/b.jpg")});
  EXPECT_EQ(removeUnaddableFiles(all, TemporaryDirectoriesKey::testValue()).request, all);
}

TEST(ImportRequestScreening, AFileOfTheLibraryFolderIsAnAsset) {
  const std::filesystem::path library = "/home/u/Pictures/Photos Library";
  // Here the library is an ordinary folder and not a package, so the identifier has to be made
  // from the file's place in it. Two different files must get different identifiers.
  const auto inside = photosLibraryFolderAssetIdentifier(library, file("/home/u/Pictures/Photos Library/Trip/a.jpg"));
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->rawValue.ends_with("/L0/001"));
  EXPECT_NE(inside, photosLibraryFolderAssetIdentifier(library, file("/home/u/Pictures/Photos Library/Trip/b.jpg")));
  // "Photos Library Old" shares the leading text but is a sibling folder, so its file gets no
  // identifier. The library folder itself gets none either, because it is not a file within it.
  EXPECT_EQ(photosLibraryFolderAssetIdentifier(library, file("/home/u/Pictures/Photos Library Old/a.jpg")), std::nullopt);
  EXPECT_EQ(photosLibraryFolderAssetIdentifier(library, folderURL("/home/u/Pictures/Photos Library")), std::nullopt);
}

TEST(ImportRequestScreening, EmptinessLooksForFileURLsOrAssets) {
  EXPECT_TRUE(isEmptyImportRequest(ApplePhotosImportRequest{}));
  EXPECT_FALSE(isEmptyImportRequest(ApplePhotosImportRequest{{asset(kAsset)}}));
  // A web address does not count as something to import, so a request holding nothing else is
  // empty. One file URL beside it is enough to change the answer.
  EXPECT_TRUE(isEmptyImportRequest(files({URL::fromString("https://example.com/a.jpg").value()})));
  EXPECT_FALSE(isEmptyImportRequest(files({URL::fromString("https://example.com/a.jpg").value(), file("/P/a.jpg")})));
}

TEST_F(ScreeningTest, ATemporaryImageShowsTheAlertAndWritesNothing) {
  auto store = makeStore();
  // The refused image is the whole request, so no requestImport for a remainder follows the alert,
  // and no batch is written.
  store->send(F::requestImport{drop({file("/tmp/a.jpg")}), CreateImportOption::addToProject()});
  store->receive(F::excludedFilesNotAdded{}, [](F::State& s) { s.destination = F::excludedFilesAlert(); });
  EXPECT_EQ(store->state().destination->index(), 0u);
  EXPECT_EQ(std::get<F::Alert>(*store->state().destination).title, "Some images weren\u2019t added");
  EXPECT_EQ(batchCount(), 0);
}

// A folder handed over from a temporary folder (on the command line, by a
// second launch or from the file manager, which may name it without a
// trailing "/") gets the images' alert, and the rest of the request goes on.
TEST_F(ScreeningTest, ATemporaryFolderShowsTheAlertAsItsImagesWould) {
  testing::TemporaryDirectory temporary;
  const auto folder = temporary.path() / "Trip";
  std::filesystem::create_directories(folder);
  // Passing false leaves off the trailing "/", although the folder exists on disk. The assertion
  // below guards the case: if the URL looked like a directory, the second pass would repeat the
  // first.
  const URL named = URL::fileURL(folder.string(), false);
  ASSERT_FALSE(named.hasDirectoryPath());
  // The scratch folder has to be in the list so that "named" lies inside a temporary folder.
  // "/tmp" is set as well for the first URL of the loop.
  project.values.set<TemporaryDirectoriesKey>(std::vector<URL>{folderURL("/tmp"), folderURL(temporary.path().string())});
  for (const URL& handed : {folderURL("/tmp/Trip"), named}) {
    auto store = makeStore();
    store->send(F::requestImport{drop({handed, file("/P/b.jpg")}), CreateImportOption::addToProject()});
    store->receive(F::excludedFilesNotAdded{}, [](F::State& s) { s.destination = F::excludedFilesAlert(); });
    // What is left is sent again as a request of its own, so it passes the screening a second time
    // before its batch is created.
    store->receive(F::requestImport{drop({file("/P/b.jpg")}), CreateImportOption::addToProject()});
    store->receive(F::createImportBatch{drop({file("/P/b.jpg")}), CreateImportOption::addToProject()});
    store->receive<F::delegate>();
    store->finish();
  }
  // Each of the two passes writes one batch, for "/P/b.jpg" alone.
  EXPECT_EQ(batchCount(), 2);
}

TEST_F(ScreeningTest, ALibraryImageBecomesAnAssetBatchWithTheDropsOption) {
  // The library has to report the asset as an image; the mixed request further down shows a video
  // being left out.
  library->mediaTypes[asset(kAsset)] = PhotosAssetMediaType::image;
  auto store = makeStore();
  const auto option = CreateImportOption::addToGroup(7);
  store->send(F::requestImport{drop({file(kLibrary + "/originals/0/" + kAsset + ".heic")}), option});
  // The option travels with the converted request, so the asset batch still lands in group 7,
  // although the files became an asset on the way.
  store->receive(F::createImportBatch{ApplePhotosImportRequest{{asset(kAsset)}}, option});
  store->receive<F::delegate>();
  // The batches the tests write have ids from 2 upwards, so "id > 1" counts those alone. The
  // json_type condition makes sure the row was stored as a photo library request and not as files.
  EXPECT_EQ(project.count("SELECT count(*) FROM imports WHERE id > 1 AND defaultProjectGroupId = 7 AND "
                          "json_type(request, '$.applePhotos') IS NOT NULL"),
            1);
}

TEST_F(ScreeningTest, SharedWithYouWinsOverTheTemporaryFoldersAlert) {
  auto store = makeStore();
  // Both reasons for refusal are present. Just the first alert is received, and the temporary file
  // brings up no second one.
  store->send(F::requestImport{drop({file(kLibrary + "/scopes/syndication/" + kAsset + ".jpg"), file("/tmp/a.jpg")}),
                               CreateImportOption::addToProject()});
  store->receive(F::sharedWithYouFilesNotAdded{}, [](F::State& s) { s.destination = F::sharedWithYouAlert(); });
  EXPECT_EQ(batchCount(), 0);
}

TEST_F(ScreeningTest, TheAssetBatchComesFirstThenTheAlertThenTheRest) {
  const std::string video = "1A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
  library->mediaTypes[asset(kAsset)] = PhotosAssetMediaType::image;
  library->mediaTypes[asset(video)] = PhotosAssetMediaType::video;
  auto store = makeStore();
  const auto option = CreateImportOption::addToProject();
  // Five files take four paths: two names of one asset ("_2" marks the second), a video whose name
  // ends in ".jpg", a temporary image and an ordinary file. The library's media type decides about
  // the video, not its extension.
  store->send(F::requestImport{drop({file(kLibrary + "/o/" + kAsset + ".heic"), file(kLibrary + "/o/" + kAsset + "_2.heic"),
                                     file(kLibrary + "/o/" + video + ".jpg"), file("/tmp/a.jpg"), file("/P/b.jpg")}),
                               option});
  store->receive(F::createImportBatch{ApplePhotosImportRequest{{asset(kAsset)}}, option});
  store->receive(F::excludedFilesNotAdded{}, [](F::State& s) { s.destination = F::excludedFilesAlert(); });
  store->receive(F::requestImport{drop({file("/P/b.jpg")}), option});
  // The first batch's delegate arrives after the alert and the request for the rest, and carries
  // id 2. The remaining file then gets its own batch with id 3.
  store->receive(delegate({2}));
  store->receive(F::createImportBatch{drop({file("/P/b.jpg")}), option});
  store->receive(delegate({3}));
  // Both assets are asked for in a single call. The duplicate from "_2" is gone before the library
  // is asked, so the list holds two identifiers for three files.
  EXPECT_EQ(library->mediaTypeRequests,
            (std::vector<std::vector<PhotosAssetLocalIdentifier>>{{asset(kAsset), asset(video)}}))
      << "each asset asked for once";
  EXPECT_EQ(batchCount(), 2);
}

TEST_F(ScreeningTest, WithoutAccessTheAccessAlertFollowsAndTheOtherFilesStillImport) {
  // Without access the library file is dropped from the import, and neither an asset batch nor a
  // file batch is made from it. The one batch at the end holds "/P/b.jpg".
  library->status = PhotosAuthorizationStatus::denied;
  auto store = makeStore();
  const auto option = CreateImportOption::addToProject();
  store->send(F::requestImport{drop({file(kLibrary + "/o/" + kAsset + ".heic"), file("/P/b.jpg")}), option});
  store->receive(F::photosLibraryAccessDenied{}, [](F::State& s) { s.destination = F::photosLibraryAccessAlert(); });
  EXPECT_EQ(std::get<F::Alert>(*store->state().destination).title, "Pelora can\u2019t access the photo library");
  store->receive(F::requestImport{drop({file("/P/b.jpg")}), option});
  store->receive(F::createImportBatch{drop({file("/P/b.jpg")}), option});
  store->receive<F::delegate>();
  EXPECT_EQ(batchCount(), 1);
}

TEST_F(ScreeningTest, FilesOnACameraCardGoToTheTransferWindow) {
  // DISK is mounted beside CARD but is no camera card, so a file on it must not by itself lead to
  // the transfer window.
  volumes->list = std::vector<SourceVolume>{card("/media/u/DISK", false), card("/media/u/CARD")};
  // In the mixed case one URL on the card, here the card's own root folder, sends the whole
  // request to the transfer window. The two other files get no batch either.
  const std::vector<std::pair<const char*, std::vector<URL>>> cases = {
      {"card only", {file("/media/u/CARD/DCIM/100/a.jpg")}},
      {"mixed", {file("/P/a.jpg"), file("/media/u/DISK/b.jpg"), folderURL("/media/u/CARD")}},
  };
  for (const auto& [name, urls] : cases) {
    SCOPED_TRACE(name);
    auto store = makeStore();
    store->send(F::requestImport{files(urls), CreateImportOption::addToProject()});
    store->receive(F::delegate{F::Delegate{F::Delegate::didRequestOpenTransferWindow{}}});
    store->finish();
  }
  EXPECT_EQ(batchCount(), 0);
}

TEST_F(ScreeningTest, AnUnreadableVolumeListStillWritesTheBatch) {
  // No list is different from an empty one: the volumes could not be read, so nothing is known
  // about cards. The path then counts as an ordinary file and the import goes on.
  volumes->list = std::nullopt;
  auto store = makeStore();
  store->send(F::requestImport{files({file("/media/u/CARD/DCIM/a.jpg")}), CreateImportOption::addToProject()});
  store->receive<F::createImportBatch>();
  store->receive(delegate({2}));
  EXPECT_EQ(batchCount(), 1);
}

TEST_F(ScreeningTest, BatchesGoIntoANewGroupAnExistingOneOrTheProject) {
  auto store = makeStore();
  const Date date{731311628.0};
  // The expected name is computed from the fixed date instead of being spelled out, and just its
  // beginning is pinned.
  const std::string imported = project.run([&] { return ProjectGroup::importedName(date); });
  ASSERT_TRUE(imported.starts_with("Imported "));

  // A single folder gives the new group its own name, "Trip". The two loose files sent next have
  // no common name to offer, so their group gets the dated one.
  store->send(F::createImportBatch{files({folderURL("/P/Trip")}), CreateImportOption::addToNewGroup()});
  store->receive(delegate({2}));
  store->send(F::createImportBatch{files({file("/P/a.jpg"), file("/P/b.jpg")}), CreateImportOption::addToNewGroup()});
  store->receive(delegate({3}));
  store->send(F::createImportBatch{files({file("/P/c.jpg")}), CreateImportOption::addToGroup(42)});
  store->receive(delegate({4}));
  store->send(F::createImportBatch{files({file("/P/d.jpg")}), CreateImportOption::addToProject()});
  store->receive(delegate({5}));

  // Four batches leave two groups, since addToGroup and addToProject create none. The "-" stands
  // for a null origin.
  EXPECT_EQ(project.database.read([](Connection& c) {
              return c.fetchAll<std::string>("SELECT name || ':' || coalesce(origin, '-') FROM projectGroups ORDER BY id");
            }),
            (std::vector<std::string>{"Trip:-", imported + ":-"}));
  // Each row reads status, group, didCreateGroup, then name and error run together. "notStarted 1
  // 1 --" is therefore a batch in group 1, which it created, with neither name nor error; the last
  // row has a null group because it goes to the project.
  EXPECT_EQ(project.database.read([](Connection& c) {
              return c.fetchAll<std::string>(
                  "SELECT status || ' ' || coalesce(defaultProjectGroupId, '-') || ' ' || didCreateGroup || ' ' || "
                  "coalesce(name, '-') || coalesce(statusError, '-') FROM imports WHERE id > 1 ORDER BY id");
            }),
            (std::vector<std::string>{"notStarted 1 1 --", "notStarted 2 1 --", "notStarted 42 0 --",
                                      "notStarted - 0 --"}));
}

TEST_F(ScreeningTest, NothingImportableWritesAndSendsNothing) {
  auto store = makeStore();
  // The option asks for a new group on purpose: an empty request has to be turned away before the
  // group is made, or an empty group would stay behind.
  store->send(F::createImportBatch{ApplePhotosImportRequest{}, CreateImportOption::addToNewGroup()});
  store->send(F::createImportBatch{files({URL::fromString("https://example.com/a.jpg").value()}),
                                   CreateImportOption::addToNewGroup()});
  store->finish();
  EXPECT_EQ(batchCount(), 0);
  EXPECT_EQ(groupCount(), 0);
}

TEST_F(ScreeningTest, AFailingWriteLeavesNoGroupBehind) {
  // The trigger makes the insert into imports fail inside SQLite. The group made for the batch
  // must then be gone too, so both writes have to succeed or fail together.
  project.sql("CREATE TRIGGER refuseBatches BEFORE INSERT ON imports BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  auto store = makeStore();
  ExpectedIssues failure("disk full");
  store->send(F::createImportBatch{files({folderURL("/P/Trip")}), CreateImportOption::addToNewGroup()});
  store->finish();
  EXPECT_EQ(failure.matched(), 1);
  EXPECT_EQ(groupCount(), 0);
}

// The alert says why the files were refused and what to do, in the words
// of this platform: no other application's library to set up.
TEST(ImportRequestScreening, TheExcludedFilesAlertSaysWhyAndWhatToDo) {
  const auto alert = ImportDialogFeature::excludedFilesAlert();
  EXPECT_EQ(alert.title, "Some images weren\u2019t added");
  EXPECT_EQ(alert.message,
            "Images in temporary folders (such as /tmp) or inside a photo library can\u2019t be added. Move them to "
            "a folder of your own first.");
  EXPECT_EQ(alert.message.find("Apple"), std::string::npos);
}

}  // namespace
}  // namespace pelora
