/*
 * Checks the stored form of import requests, the group name proposed for each, and the SQL
 * condition that finds watched-folder batches. A request is a variant written as an object whose
 * single known key names its kind, with the payload under `_0`. The JSON tests pass literals
 * through `decodeJSON` and `encodeJSON` and compare whole values. Only the last test uses a
 * database, where it stores requests in batches and selects them by that key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/ProjectGroup.h"

namespace pelora {
namespace {

// For literals known to parse; the result is dereferenced without a check.
URL url(const char* text) { return *URL::fromString(text); }
RootURL requestRoot(const char* path) { return RootURL::fromFileSystemPath(path); }
const UUID kRequestRun = *UUID::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");

// Two known kinds, no key, only an unknown key, an array and a bare string all end in one error,
// so a caller sees the same kind and description whatever the wrong shape was.
TEST(ImportRequests, DocumentsWithoutExactlyOneKindFailWithTheKeyCountError) {
  for (const char* json : {R"({"files":{"_0":{"urls":[],"contentTypes":[]}},"watchedFolder":{"_0":{"folder":"file:///a/"}}})",
                           R"({})", R"({"note":{"_0":{}}})", R"([])", R"("files")"}) {
    try {
      decodeJSON<ImportRequest>(json);
      ADD_FAILURE() << json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << json;
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << json;
    }
  }
  // A payload that does not match its record fails with the reader's own error.
  for (const char* json : {R"({"files":{"_0":{"urls":[]}}})", R"({"files":{"urls":[],"contentTypes":[]}})",
                           R"({"watchedFolder":{"_0":{"folder":"not a root"}}})",
                           R"({"transferCopy":{"_0":{"runId":"x","destination":"file:///d/"}}})"})
    EXPECT_THROW(decodeJSON<ImportRequest>(json), DecodingError) << json;
}

// Unknown keys are skipped at three levels: beside the kind, beside `_0`, and inside the payload.
// The null `eventName` equals an absent one.
TEST(ImportRequests, KeysThatNameNoKindAndNullOptionalsAreIgnored) {
  auto request = decodeJSON<ImportRequest>(
      R"({"note":1,"transfer":{"_0":{"urls":["file:///card/DCIM/"],"eventName":null,"extra":2},"_1":3}})");
  EXPECT_EQ(request, ImportRequest(TransferImportRequest{{url("file:///card/DCIM/")}, std::nullopt}));
}

// Each kind: its document as written, and reading it gives the value back.
TEST(ImportRequests, EachKindIsStoredAsItsDocument) {
  LightroomCatalogPhotosImportRequest photos{url("file:///lr/Cat.lrcat"), {{url("file:///p/a%20b.dng"), 42}}};
  // 1700000000 seconds after 1970 is 2023-11-14 22:13:20 UTC, the text expected below. The offset
  // of -3600 does not shift that text; it is written separately, as the floating-point number
  // -3600.0.
  TransferWatchRequest watch{kRequestRun, url("file:///Volumes/Card/"), "Wedding",
                             ArrivalTime{Date::fromSecondsSince1970(1700000000), -3600}, std::nullopt, 12};
  struct Case {
    ImportRequest request;
    std::string json;
  };
  // The texts are compared character by character, so key order counts. Optionals without a value
  // are left out, while empty lists are written as `[]` and an explicit `false` is kept. Folder
  // roots gain a trailing slash and encoded spaces, as in `Hot%20Folder/`.
  const Case cases[] = {
      {FilesImportRequest{{url("file:///a/b.jpg")}, {ContentType("public.jpeg")}},
       R"({"files":{"_0":{"urls":["file:///a/b.jpg"],"contentTypes":["public.jpeg"]}}})"},
      {FilesImportRequest{{url("file:///a/")}, {}, 3, false},
       R"({"files":{"_0":{"urls":["file:///a/"],"contentTypes":[],"rating":3,"isAllowDuplicates":false}}})"},
      {FilesDragAndDropImportRequest{{url("file:///x.jpg"), url("file:///y/")}, true},
       R"({"filesDragAndDrop":{"_0":{"urls":["file:///x.jpg","file:///y/"],"isAllowDuplicates":true}}})"},
      {LightroomClassicCatalogImportRequest{url("file:///lr/Cat.lrcat"), {}, std::nullopt, true, "Photos", "2024/"},
       R"({"lightroomClassicCatalog":{"_0":{"url":"file:///lr/Cat.lrcat","contentTypes":[],"picked":true,)"
       R"("rootFolderName":"Photos","pathPrefix":"2024/"}}})"},
      {photos,
       R"({"lightroomCatalogPhotos":{"_0":{"catalog":"file:///lr/Cat.lrcat","files":[{"url":"file:///p/a%20b.dng","photoId":42}]}}})"},
      {TransferImportRequest{{}, "Trip"}, R"({"transfer":{"_0":{"urls":[],"eventName":"Trip"}}})"},
      {watch,
       R"({"transferWatch":{"_0":{"runId":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","folder":"file:///Volumes/Card/",)"
       R"("eventName":"Wedding","arrivedAfter":{"date":"2023-11-14 22:13:20.000","offsetFromLocal":-3600.0},)"
       R"("expectedFileCount":12}}})"},
      {TransferCopyRequest{kRequestRun, requestRoot("/Pictures/In"), std::nullopt, std::nullopt},
       R"({"transferCopy":{"_0":{"runId":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","destination":"file:///Pictures/In/"}}})"},
      {ApplePhotosImportRequest{{{"A/L0/001"}, {"B/L0/001"}}},
       R"({"applePhotos":{"_0":{"assetLocalIdentifiers":["A/L0/001","B/L0/001"]}}})"},
      {WatchedFolderRequest{requestRoot("/Pictures/Hot Folder")},
       R"({"watchedFolder":{"_0":{"folder":"file:///Pictures/Hot%20Folder/"}}})"},
  };
  for (const auto& c : cases) {
    // Writing and reading are checked separately against the same literal, so a matching mistake
    // in both directions cannot cancel out.
    EXPECT_EQ(encodeJSON(c.request), c.json);
    EXPECT_EQ(decodeJSON<ImportRequest>(c.json), c.request) << c.json;
  }
}

TEST(ImportRequests, RunIdsReadInEitherCaseAndSetsCompareAsSets) {
  // The stored form is upper case, but a lower-case id must give an equal value.
  auto lower = decodeJSON<ImportRequest>(
      R"({"transferCopy":{"_0":{"runId":"6ba7b810-9dad-11d1-80b4-00c04fd430c8","destination":"file:///d/"}}})");
  EXPECT_EQ(lower, ImportRequest(TransferCopyRequest{kRequestRun, requestRoot("/d"), std::nullopt, std::nullopt}));

  // The content types come in another order with one repeated, and still equal the set of two.
  auto reordered = decodeJSON<ImportRequest>(
      R"({"files":{"_0":{"urls":["file:///a/"],"contentTypes":["public.tiff","public.jpeg","public.tiff"]}}})");
  EXPECT_EQ(reordered, ImportRequest(FilesImportRequest{
                           {url("file:///a/")}, {ContentType("public.jpeg"), ContentType("public.tiff")}}));
  // Same payload fields under another kind, and a differing optional, are different requests.
  EXPECT_NE(ImportRequest(FilesImportRequest{{url("file:///a/")}, {}}),
            ImportRequest(FilesDragAndDropImportRequest{{url("file:///a/")}, std::nullopt}));
  // No value and an explicit `false` are distinct, so neither may be folded into the other when
  // comparing.
  EXPECT_NE(ImportRequest(FilesImportRequest{{url("file:///a/")}, {}}),
            ImportRequest(FilesImportRequest{{url("file:///a/")}, {}, std::nullopt, false}));
}

TEST(ImportRequests, ProposedGroupNames) {
  // 2024-03-15 15:07:00 UTC, named in German so the fallback is exact.
  Date date = Date::fromSecondsSince1970(1710515220);
  const std::string dated = "Imported 15:07";
  struct Case {
    ImportRequest request;
    std::string name;
  };
  // A single folder URL, known by its trailing slash, gives its last component with escapes
  // decoded: `My%20Shoot/` becomes `My Shoot`. A single file, several folders or an empty list
  // fall back to the time. For the transfer kinds an event name wins, but an empty one counts as
  // none. The plain transfer then takes the folder holding its first file, so `100CANON/IMG_1.CR3`
  // gives `100CANON`, and the other two take their own folder's name.
  const Case cases[] = {
      {FilesImportRequest{{url("file:///Pictures/Shoot/")}, {}}, "Shoot"},
      {FilesDragAndDropImportRequest{{url("file:///Pictures/My%20Shoot/")}, std::nullopt}, "My Shoot"},
      {FilesImportRequest{{url("file:///Pictures/Shoot/a.jpg")}, {}}, dated},
      {FilesImportRequest{{url("file:///Pictures/A/"), url("file:///Pictures/B/")}, {}}, dated},
      {FilesImportRequest{{}, {}}, dated},
      {LightroomClassicCatalogImportRequest{url("file:///lr/Cat.lrcat"), {}}, dated},
      {LightroomCatalogPhotosImportRequest{url("file:///lr/Cat.lrcat"), {}}, dated},
      {ApplePhotosImportRequest{{{"L"}}}, dated},
      {TransferImportRequest{{url("file:///Card/DCIM/100CANON/IMG_1.CR3")}, ""}, "100CANON"},
      {TransferImportRequest{{url("file:///Card/DCIM/100CANON/IMG_1.CR3")}, "Wedding"}, "Wedding"},
      {TransferImportRequest{{}, std::nullopt}, dated},
      {TransferWatchRequest{kRequestRun, url("file:///Card/Inbox/"), ""}, "Inbox"},
      {TransferWatchRequest{kRequestRun, url("file:///Card/Inbox/"), "Wedding"}, "Wedding"},
      {TransferCopyRequest{kRequestRun, requestRoot("/Pictures/Copies"), std::nullopt}, "Copies"},
      {TransferCopyRequest{kRequestRun, requestRoot("/Pictures/Copies"), "Wedding"}, "Wedding"},
      {WatchedFolderRequest{requestRoot("/Pictures/Hot Folder")}, "Hot Folder"},
  };
  // The locale applies while the callback runs, so `groupName` has to be called inside it.
  withDependencies([](DependencyValues& v) { v.set<LocaleKey>(Locale{"de_DE"}); },
                   [&] {
                     for (const auto& c : cases)
                       EXPECT_EQ(c.request.groupName(date), c.name) << encodeJSON(c.request);
                   });
}

class WatchedFolderBatches : public ProjectDatabaseTest {
 protected:
  WatchedFolderBatches() { insertProject(); }
};

TEST_F(WatchedFolderBatches, AreRecognisedByTheTopLevelKeyOfTheStoredRequest) {
  // SQLite's `json_type` gives NULL when the path is absent, so the test for NULL asks whether the
  // key is there, whatever its value.
  EXPECT_EQ(ImportBatch::isWatchedFolder().text, R"(json_type("imports"."request", '$.watchedFolder') IS NOT NULL)");
  // The helper below passes on only the text of the condition. That works only while there are no
  // arguments to bind.
  EXPECT_TRUE(ImportBatch::isWatchedFolder().arguments.empty());

  auto watched = insert(*connection, ImportBatch::Draft{.projectId = 1, .request = WatchedFolderRequest{requestRoot("/w")}});
  // The folder is itself called `watchedFolder`, so a condition that merely searched the stored
  // text would wrongly match this batch.
  auto files = insert(*connection, ImportBatch::Draft{
                                       .projectId = 1,
                                       .request = FilesImportRequest{{url("file:///watchedFolder/")}, {}}});
  auto ids = [&](const std::string& condition) {
    std::vector<std::int64_t> out;
    for (const auto& batch : Select<ImportBatch>::all().where(condition).orderBy("id").fetchAll(*connection))
      out.push_back(batch.id);
    return out;
  };
  EXPECT_EQ(ids(ImportBatch::isWatchedFolder().text), std::vector<std::int64_t>{watched});
  // In SQLite `NOT` binds more loosely than `IS NOT NULL`, so the prefix negates the whole test
  // without parentheses.
  EXPECT_EQ(ids("NOT " + ImportBatch::isWatchedFolder().text), std::vector<std::int64_t>{files});
  EXPECT_EQ(findByKey<ImportBatch>(*connection, watched)->request, ImportRequest(WatchedFolderRequest{requestRoot("/w")}));
}

}  // namespace
}  // namespace pelora
