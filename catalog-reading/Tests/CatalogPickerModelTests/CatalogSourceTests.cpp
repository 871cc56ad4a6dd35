/*
 * Checks how a catalog source is coded to JSON, compared and named. A source is written as an
 * object whose single case key holds the payload, under "_0" where there is one. The decoding test
 * works through accepted and rejected texts, and the encoding test sends each case out and back.
 * The last test adds the separate kind enum, which is coded as a bare string.
 */
#include "CatalogPickerModel/CatalogSource.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pelora {
namespace {

// The argument changes only where the one mapped location points, so two calls can give catalogs
// with the same url and different mappings.
LightroomCatalog::Mapping family(const std::string& root = "/Volumes/Photos/") {
  return {AbsoluteURL::fromFileSystemPath("/Users/a/Lightroom/Family Catalog.lrcat"),
          {{"/Volumes/Old/", RootURL::fromFileSystemPath(root)}}};
}

TEST(CatalogSource, DecodesOneCaseKeyAndIgnoresOthers) {
  struct Case {
    std::string json;
    // Empty means that decoding must throw.
    std::optional<CatalogSource> source;
  };
  // Unknown keys are passed over, both inside the payload ("x") and beside the case key ("note").
  // The last three rows fail on a payload that is not an object, a web address in place of a file
  // URL, and a missing "_0".
  const Case cases[] = {
      {R"({"photosLibrary": {}})", CatalogSource::photosLibrary()},
      {R"({"photosLibrary": {"x": 1}})", CatalogSource::photosLibrary()},
      {R"({"folder": {"_0": "file:///Photos/2024/"}, "note": 1})",
       CatalogSource::folder(RootURL::fromFileSystemPath("/Photos/2024"))},
      {R"({"photosLibrary": 1})", std::nullopt},
      {R"({"folder": {"_0": "https://example.com/"}})", std::nullopt},
      {R"({"folder": {}})", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.source) {
      EXPECT_EQ(decodeJSON<CatalogSource>(c.json), *c.source) << c.json;
    } else {
      EXPECT_THROW(decodeJSON<CatalogSource>(c.json), DecodingError) << c.json;
    }
  }
  // Only known case keys are counted: the first text has none and the second has two, and both end
  // in the same type mismatch. The "note" row above has one, so it passes.
  for (std::string json : {R"({})", R"({"folder": {"_0": "file:///P/"}, "photosLibrary": {}})"}) {
    try {
      decodeJSON<CatalogSource>(json);
      ADD_FAILURE() << json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << json;
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos)
          << error.what();
    }
  }
}

TEST(CatalogSource, EncodesEachCaseAndReadsItBack) {
  EXPECT_EQ(encodeJSON(CatalogSource::photosLibrary()), R"({"photosLibrary":{}})");
  // The path goes in without a trailing slash and comes out with one, and its space becomes %20.
  EXPECT_EQ(encodeJSON(CatalogSource::folder(RootURL::fromFileSystemPath("/Photos 2024"))),
            R"({"folder":{"_0":"file:///Photos%202024/"}})");
  EXPECT_EQ(encodeJSON(CatalogSource::lightroom(family())),
            R"({"lightroom":{"_0":{"url":"file:///Users/a/Lightroom/Family%20Catalog.lrcat",)"
            R"("rootLocations":{"/Volumes/Old/":"file:///Volumes/Photos/"}}}})");
  for (const auto& source : {CatalogSource::photosLibrary(), CatalogSource::lightroom(family()),
                             CatalogSource::folder(RootURL::fromFileSystemPath("/P"))})
    EXPECT_EQ(decodeJSON<CatalogSource>(encodeJSON(source)), source);
}

TEST(CatalogSource, IdentityNamesAndSymbols) {
  // The catalog url is the same on both sides, so it is the root location that makes them unequal.
  EXPECT_NE(CatalogSource::lightroom(family()), CatalogSource::lightroom(family("/Volumes/Other/")));
  std::unordered_set<CatalogSource> sources{CatalogSource::lightroom(family()), CatalogSource::lightroom(family()),
                                            CatalogSource::lightroom(family("/Volumes/Other/")),
                                            CatalogSource::photosLibrary(), CatalogSource::photosLibrary()};
  // Five sources go in and three stay: one catalog per mapping, and the photo library once.
  EXPECT_EQ(sources.size(), 3u);

  // A catalog's default name drops the file extension, while a folder's is its last path
  // component.
  EXPECT_EQ(CatalogSource::lightroom(family()).defaultName(), "Family Catalog");
  EXPECT_EQ(CatalogSource::folder(RootURL::fromFileSystemPath("/Photos/Trip 2024")).defaultName(), "Trip 2024");
  EXPECT_EQ(CatalogSource::photosLibrary().defaultName(), "Photo Library");
  EXPECT_EQ(CatalogSource::folder(RootURL::fromFileSystemPath("/P")).symbol(), "folder.fill");

  struct Kind {
    CatalogSourceKind kind;
    const char* json;
    const char* title;
    const char* symbol;
  };
  const Kind kinds[] = {
      {CatalogSourceKind::lightroom, R"("lightroom")", "Lightroom Classic Catalog", "l.square.fill"},
      {CatalogSourceKind::folder, R"("folder")", "Folder", "folder.fill"},
      {CatalogSourceKind::photosLibrary, R"("photosLibrary")", "Photo Library", "photo.on.rectangle.fill"},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(encodeJSON(k.kind), k.json);
    EXPECT_EQ(decodeJSON<CatalogSourceKind>(k.json), k.kind);
    EXPECT_EQ(title(k.kind), k.title);
    EXPECT_EQ(symbol(k.kind), k.symbol);
  }
  // Kind names are matched by exact case.
  EXPECT_THROW(decodeJSON<CatalogSourceKind>(R"("Folder")"), DecodingError);
}

}  // namespace
}  // namespace pelora
