/*
 * Pins down the JSON of the records and of the values they hold: which keys appear, in what order,
 * and which malformed documents are refused. Most tests encode a value and compare the exact text,
 * or decode literals and compare values; `roundTrip` adds that reading what was written gives the
 * same value. Variants share one form, an object with a single known key for the case. The tests
 * use no database, so a failure here points at the coding itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Coding/JSON.h"
#include "ProjectModel/Schema.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
namespace {

// Returns the keys in the order in which the tree holds them, and the comparisons below are
// between vectors, so a reordered member fails as surely as a missing one.
template <class T>
std::vector<std::string> jsonKeysOf(const T& value) {
  std::vector<std::string> keys;
  // Held in a variable so that the tree outlives the loop over its items.
  Json json = toJson(value);
  for (const auto& [key, member] : json.items()) keys.push_back(key);
  return keys;
}

// Proves only that writing and reading agree with each other; the literal comparisons are what fix
// the form itself.
template <class T>
T roundTrip(const T& value) {
  return decodeJSON<T>(encodeJSON(value));
}

TEST(RecordJSON, AbsentOptionalsAreLeftOut) {
  using Keys = std::vector<std::string>;
  // Members with a default, such as the status and the request, are written although they were not
  // set here.
  EXPECT_EQ(jsonKeysOf(ImportBatch{.id = 1, .projectId = 1}),
            (Keys{"id", "projectId", "status", "request", "didCreateGroup"}));
  EXPECT_EQ(jsonKeysOf(ImportItem{.id = 1, .importBatchId = 2, .contentType = ContentType("public.jpeg")}),
            (Keys{"id", "dataVersion", "importBatchId", "contentType", "status"}));
  EXPECT_EQ(jsonKeysOf(ImportFolder{.id = 1, .projectId = 1, .rootUrl = RootURL::fromFileSystemPath("/photos")}),
            (Keys{"id", "projectId", "rootUrl"}));
  // Empty data is still a value, so its key stays.
  EXPECT_EQ(jsonKeysOf(ImportedLUT{.id = 1, .key = "Film.cube", .name = "Film", .sourceData = Data{}}),
            (Keys{"id", "key", "name", "sourceData"}));
  // The component groups are written even when nothing in them is set.
  EXPECT_EQ(jsonKeysOf(ProjectEdit{.id = 1, .projectImageId = 2}),
            (Keys{"id", "dataVersion", "editVersion", "projectImageId", "balanceComponentFields",
                  "formationComponentFields", "geometryComponentFields", "inputComponentFields",
                  "intermediateComponentFields"}));
  EXPECT_EQ(jsonKeysOf(ProjectLook{.id = 1, .projectId = 1}),
            (Keys{"id", "projectId", "dataVersion", "position", "editVersion", "lookComponentFields"}));
  EXPECT_EQ(jsonKeysOf(ProjectItem{.id = 1, .projectId = 1}), (Keys{"id", "projectId", "rating"}));
  EXPECT_EQ(jsonKeysOf(ProjectImage{.id = 1, .importItemId = 2, .projectItemId = 3}),
            (Keys{"id", "importItemId", "projectItemId"}));
}

TEST(RecordJSON, ValuesTakeTheirOwnForms) {
  // No request is given, so the default appears in the text: a files request with two empty lists.
  ImportBatch batch{.id = 4, .projectId = 1, .status = ImportBatchStatus::failed, .statusError = "disk full",
                    .didCreateGroup = true};
  EXPECT_EQ(encodeJSON(batch),
            R"({"id":4,"projectId":1,"status":"failed","statusError":"disk full","request":{"files":{"_0":{"urls":[],"contentTypes":[]}}},)"
            R"("didCreateGroup":true})");
  EXPECT_EQ(roundTrip(batch), batch);

  // A rejected item is stored as the number -1, not as a name, while the image role below is
  // stored as text.
  ProjectItem item{.id = 3, .projectId = 1, .primaryImageId = 8, .rating = XMPRating::rejected};
  EXPECT_EQ(encodeJSON(item), R"({"id":3,"projectId":1,"primaryImageId":8,"rating":-1})");
  ProjectImage image{.id = 8, .importItemId = 5, .projectItemId = 3, .role = ProjectImageRole::sooc};
  EXPECT_EQ(encodeJSON(image), R"({"id":8,"importItemId":5,"projectItemId":3,"role":"sooc"})");

  ProjectLook look{.id = 2, .projectId = 1, .name = "Warm", .position = 1.5, .shortcut = LookShortcut::three,
                   .editVersion = EditVersion{7}};
  EXPECT_EQ(encodeJSON(look),
            R"({"id":2,"projectId":1,"dataVersion":1,"name":"Warm","position":1.5,"shortcut":3,"editVersion":7,)"
            R"("lookComponentFields":{}})");
  EXPECT_EQ(roundTrip(look), look);

  // Bytes are written as Base64, so the three bytes `abc` become `YWJj`.
  ImportedLUT lut{.id = 1, .cubeDimension = 2, .key = "a.cube", .name = "a", .sourceData = Data("abc")};
  EXPECT_EQ(encodeJSON(lut), R"({"id":1,"cubeDimension":2,"key":"a.cube","name":"a","sourceData":"YWJj"})");

  // The number counts seconds from the start of 2001 in UTC. 725760000 of them reach 2024-01-01,
  // and the other 97445.3 are one day, 3 hours, 4 minutes and 5.3 seconds, giving 2024-01-02
  // 03:04:05.300. The id is read in lower case and written in upper case.
  Project project{.id = 1, .uuid = *UUID::fromString("00000000-0000-0000-0000-00000000000a"), .name = "Trip",
                  .createdAt = Date(725857445.3)};
  project.navConfig.sidebarItemId = SidebarItemID::group(12);
  project.navConfig.lensFilter = std::set<std::string>{"35mm"};
  project.viewSettings.gridMode = PhotoGridMode::regular;
  // The two flags in `navConfig` are written even when false, while its unset filters are missing.
  EXPECT_EQ(encodeJSON(project),
            R"({"id":1,"uuid":"00000000-0000-0000-0000-00000000000A","name":"Trip",)"
            R"("createdAt":"2024-01-02 03:04:05.300","navConfig":{"sidebarItemId":{"group":{"_0":12}},)"
            R"("lensFilter":["35mm"],"sortInvert":false,"isFilteringDisabled":false},)"
            R"("viewSettings":{"gridMode":"regular"}})");
  EXPECT_EQ(roundTrip(project), project);
}

// A default in the struct does not excuse a missing key: required members must be in the document.
TEST(RecordJSON, RequiredKeysMustBePresent) {
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"project item without rating", [] { decodeJSON<ProjectItem>(R"({"id":1,"projectId":1})"); }},
      {"edit without editVersion",
       [] {
         // This document lacks only `editVersion`. The same text with that key decodes at the end
         // of the test, which shows that the missing key is the cause.
         decodeJSON<ProjectEdit>(R"({"id":1,"dataVersion":4,"projectImageId":2,"balanceComponentFields":{"isEnabled":true},)"
                                 R"("formationComponentFields":{},"geometryComponentFields":{},)"
                                 R"("inputComponentFields":{},"intermediateComponentFields":{}})");
       }},
      {"navigation without sortInvert", [] { decodeJSON<NavConfig>(R"({"isFilteringDisabled":false})"); }},
      {"folder without root", [] { decodeJSON<ImportFolder>(R"({"id":1,"projectId":1})"); }},
  };
  for (const auto& [name, decode] : cases) EXPECT_THROW(decode(), DecodingError) << name;
  // The result equals an edit built from two ids alone, so data version 4, edit version 0 and an
  // enabled balance component are the same as the defaults.
  EXPECT_EQ(decodeJSON<ProjectEdit>(
                R"({"id":1,"dataVersion":4,"editVersion":0,"projectImageId":2,"balanceComponentFields":{"isEnabled":true},)"
                R"("formationComponentFields":{},"geometryComponentFields":{},)"
                R"("inputComponentFields":{},"intermediateComponentFields":{}})"),
            (ProjectEdit{.id = 1, .projectImageId = 2}));
}

TEST(SidebarItemIDJSON, DecodesTheStoredForms) {
  struct Case {
    const char* json;
    SidebarItemID expected;
  };
  // A case without payload accepts any object, so `anything` is ignored, and an unknown key beside
  // the case is not counted. Payloads sit under `_0` or, for the camera, under their own labels. A
  // null model and a missing one give the same value.
  const Case cases[] = {
      {R"({"allPhotos":{}})", SidebarItemID::allPhotos()},
      {R"({"starred":{"anything":1}})", {SidebarItemID::Starred{}}},
      {R"({"allPhotos":{},"comment":"x"})", SidebarItemID::allPhotos()},
      {R"({"camera":{"make":"Fuji"}})", {SidebarItemID::Camera{"Fuji", std::nullopt}}},
      {R"({"camera":{"make":"Fuji","model":null}})", {SidebarItemID::Camera{"Fuji", std::nullopt}}},
      {R"({"rating":{"_0":5}})", {SidebarItemID::RatingItem{Rating::five}}},
      {R"({"group":{"_0":7}})", SidebarItemID::group(7)},
      {R"({"captureDate":{"_0":{"day":{"year":2024,"month":5,"day":3}}}})",
       {SidebarItemID::CaptureDate{{CaptureDatePeriod::InDay{2024, 5, 3}}}}},
      {R"({"folder":{"_0":"file:///photos/"}})", {SidebarItemID::Folder{RootURL::fromFileSystemPath("/photos")}}},
  };
  for (const auto& c : cases) {
    SidebarItemID decoded = decodeJSON<SidebarItemID>(c.json);
    EXPECT_EQ(decoded, c.expected) << c.json;
    EXPECT_EQ(roundTrip(decoded), decoded) << c.json;
  }
  // The null accepted on reading is never written back; the key is dropped.
  EXPECT_EQ(encodeJSON(SidebarItemID{SidebarItemID::Camera{"Fuji", std::nullopt}}), R"({"camera":{"make":"Fuji"}})");
  EXPECT_EQ(SidebarItemID::group(12).groupId(), 12);
  EXPECT_EQ(SidebarItemID::allPhotos().groupId(), std::nullopt);
  EXPECT_TRUE(SidebarItemID::lastImport().isLastImport());
}

TEST(SidebarItemIDJSON, RefusesMalformedDocuments) {
  // Covers no case, two cases, a payload that is no object, ratings just outside 1 to 5, text in
  // place of a number, a camera without its make, and an array instead of an object.
  for (const char* json : {R"({})", R"({"allPhotos":{},"starred":{}})", R"({"allPhotos":true})",
                           R"({"rating":{"_0":0}})", R"({"rating":{"_0":6}})", R"({"group":{"_0":"7"}})",
                           R"({"camera":{}})", R"(["allPhotos"])"})
    EXPECT_THROW(decodeJSON<SidebarItemID>(json), DecodingError) << json;
  try {
    decodeJSON<SidebarItemID>("{}");
    // Reached only if nothing was thrown; otherwise control goes straight to the handler.
    FAIL();
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
  }
}

TEST(NavigationJSON, RatingFiltersAndSets) {
  EXPECT_EQ(encodeJSON(RatingFilter{RatingFilter::AtLeast{Rating::three}}), R"({"atLeast":{"_0":3}})");
  EXPECT_EQ(encodeJSON(RatingFilter{RatingFilter::Unstarred{}}), R"({"unstarred":{}})");
  // A case that carries a value needs its `_0`, and the next line shows that the value's range is
  // checked as well.
  EXPECT_THROW(decodeJSON<RatingFilter>(R"({"exactly":{}})"), DecodingError);
  EXPECT_THROW(decodeJSON<RatingFilter>(R"({"exactly":{"_0":6}})"), DecodingError);

  // A set written in any order, or with a repeated element, reads as the same set.
  using Days = std::set<ImportItemFactsCaptureDay>;
  auto days = decodeJSON<Days>(
      R"([{"year":2024,"month":5,"day":3},{"year":2023,"month":1,"day":1},{"year":2024,"month":5,"day":3}])");
  // Three elements collapse to two, ordered by date and not by their place in the document.
  EXPECT_EQ(days, (Days{{2023, 1, 1}, {2024, 5, 3}}));
  // The camera without a model sorts before the one with a model, so the written order does not
  // depend on how the set was filled.
  EXPECT_EQ(encodeJSON(std::set<ImportItemFactsCamera>{{"Fuji", std::nullopt}, {"Fuji", "X-T5"}}),
            R"([{"make":"Fuji"},{"make":"Fuji","model":"X-T5"}])");
}

TEST(ImportItemLocationJSON, CasesCarryTheirPayloadUnderTheFirstLabel) {
  // `fromPath` takes plain text and encodes it, so the space appears as `%20` in the document.
  ImportItemLocation file = ImportItemFile{3, *RelativeURL::fromPath("2024/a b.jpg")};
  EXPECT_EQ(encodeJSON(file), R"({"file":{"_0":{"importFolderId":3,"relativeUrl":"2024/a%20b.jpg"}}})");
  ImportItemLocation asset = ImportItemPhotosAsset{{"L1"}, std::nullopt};
  EXPECT_EQ(encodeJSON(asset), R"({"photosAsset":{"_0":{"assetLocalIdentifier":"L1"}}})");
  EXPECT_EQ(roundTrip(file), file);
  EXPECT_EQ(roundTrip(asset), asset);
  // The case is named correctly, but its payload lacks the relative URL.
  EXPECT_THROW(decodeJSON<ImportItemLocation>(R"({"file":{"_0":{"importFolderId":3}}})"), DecodingError);
}

TEST(NeighbourValues, ReleaseIdentityAndOpenPolicy) {
  EXPECT_EQ(enumFromText<ReleaseChannel>("beta"), ReleaseChannel::beta);
  // Matching is case-sensitive, and unknown or empty text gives no value instead of a default
  // channel.
  for (const char* text : {"Beta", "", "nightly"}) EXPECT_EQ(enumFromText<ReleaseChannel>(text), std::nullopt);
  EXPECT_EQ(encodeJSON(ProjectOpenPolicy::proceed()), R"({"proceed":{}})");
  // This payload uses the names `from` and `to` directly, without the `_0` level of the other
  // variants.
  EXPECT_EQ(encodeJSON(ProjectOpenPolicy::confirmChannelChange(ReleaseChannel::beta, ReleaseChannel::dev)),
            R"({"confirmChannelChange":{"from":"beta","to":"dev"}})");
  // The absent starting version leaves no key behind.
  EXPECT_EQ(encodeJSON(ProjectOpenPolicy::migrateWithBackup(std::nullopt, {"2.0"})),
            R"({"migrateWithBackup":{"to":"2.0"}})");
  auto policy = ProjectOpenPolicy::blockedByNewerVersion({"3.1"});
  EXPECT_EQ(roundTrip(policy), policy);
}

TEST(NeighbourValues, CaptureDateTimeText) {
  struct Case {
    const char* text;
    std::optional<CaptureDateTime> expected;
  };
  // The reader checks the shape, not the calendar: month 13 and hour 25 are kept as they stand.
  // Fractional seconds may be missing, and an offset at the end is accepted without changing the
  // fields. A `T` in place of the space, a missing time or a letter among the digits gives no
  // value.
  const Case cases[] = {
      {"0007-03-09 04:05:06.000", CaptureDateTime{7, 3, 9, 4, 5, 6}},
      {"0007-03-09 04:05:06", CaptureDateTime{7, 3, 9, 4, 5, 6}},
      {"2024-13-01 25:00:00+02:00", CaptureDateTime{2024, 13, 1, 25, 0, 0}},
      {"2024-03-09T04:05:06", std::nullopt},
      {"2024-03-09", std::nullopt},
      {"2024-0a-09 04:05:06", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureDateTime::fromRawValue(c.text), c.expected) << c.text;
  // The year is padded to four digits and the milliseconds are written as zeros, which keeps the
  // text at one width.
  EXPECT_EQ((CaptureDateTime{7, 3, 9, 4, 5, 6}).rawValue(), "0007-03-09 04:05:06.000");
  EXPECT_EQ(encodeJSON(CaptureDateTime{2024, 3, 9, 7, 5, 3}), R"("2024-03-09 07:05:03.000")");
  // What `fromRawValue` reports as no value becomes an exception when read from JSON.
  EXPECT_THROW(decodeJSON<CaptureDateTime>(R"("2024-03-09")"), DecodingError);
  // The later day has the earlier time of day, so the comparison holds only if the date is weighed
  // before the time.
  EXPECT_LT((CaptureDateTime{2024, 3, 9, 7, 5, 3}), (CaptureDateTime{2024, 3, 10, 0, 0, 0}));
}

}  // namespace
}  // namespace pelora
