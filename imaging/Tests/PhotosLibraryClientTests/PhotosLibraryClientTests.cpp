/*
 * Tests how file paths are matched to photo assets and how a plain folder can act as a photo
 * library. The path tests pass file URLs to the lookup functions. The folder tests build a
 * temporary tree and a client that is told where it lies, read collections from the client's
 * stream and hand the identifiers found there back to its other calls. On a stream the first value
 * is the tree as it stands, and later values follow changes on disk. Preferences are replaced by
 * an in-memory store where the library's location matters.
 */
#include "PhotosLibraryClient/PhotosLibraryClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Dependencies/Dependencies.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Has the full 36-character form. One path below cuts it to its first 23 characters and must then
// map to no asset.
constexpr const char* kUUID = "6F1C0B1E-2A4D-4F0A-9C3B-1D2E3F405162";

TEST(PhotosLibraryPaths, FilesOfTheLibraryMapToTheirAssets) {
  // The folder right below this one is named with key=value pieces joined by "&". Both uuid and
  // code are needed: code=7 gives an identifier ending in /L0/7, and leaving out code gives none.
  const std::string provider = "/private/var/folders/T/com.apple.Photos.NSItemProvider/";
  // Files in a library carry the UUID at the start of their own name, and the code is then 001.
  // The folder's extension is matched by case: the row with .PhotosLibrary finds no asset for the
  // same UUID.
  const std::string library = "/Users/a/Pictures/Photos Library.photoslibrary/";
  // An empty asset means that the path must map to none. The scope flag defaults to false, so only
  // the syndication row sets it, and that row yields no asset although its file name is a valid
  // UUID.
  struct Case {
    std::string path;
    std::optional<std::string> asset;
    bool inScope = false;
  };
  const Case cases[] = {
      {provider + "uuid=" + kUUID + "&library=1&type=1&mode=1&loc=true&cap=true&code=001/IMG_0001.HEIC",
       std::string(kUUID) + "/L0/001"},
      // Empty pieces, a piece without a key and a value holding "=".
      {provider + "=x&&uuid=" + kUUID + "&code=a=b/IMG.JPG", std::string(kUUID) + "/L0/a=b"},
      // The last provider folder counts.
      {provider + "uuid=bad&code=1/com.apple.Photos.NSItemProvider/uuid=" + kUUID + "&code=7/IMG.JPG",
       std::string(kUUID) + "/L0/7"},
      {provider + "uuid=6F1C0B1E-2A4D-4F0A-9C3B&code=001/IMG.JPG", std::nullopt},
      {provider + "uuid=" + kUUID + "&library=1/IMG.JPG", std::nullopt},
      {"/private/var/folders/T/com.apple.Photos.NSItemProvider", std::nullopt},
      {library + "originals/6/" + kUUID + ".jpeg", std::string(kUUID) + "/L0/001"},
      {library + "resources/derivatives/" + kUUID + "_1_105_c.jpeg", std::string(kUUID) + "/L0/001"},
      {library + "originals/6/IMG_0001.jpeg", std::nullopt},
      {library + "scopes/syndication/originals/" + kUUID + ".jpeg", std::nullopt, true},
      {library + "scopes/cloudsharing/" + kUUID + ".jpeg", std::string(kUUID) + "/L0/001"},
      {library + "scopes", std::nullopt},
      {"/Users/a/Pictures/" + std::string(kUUID) + ".jpeg", std::nullopt},
      {"/Users/a/Pictures/Photos Library.PhotosLibrary/" + std::string(kUUID) + ".jpeg", std::nullopt},
  };
  for (const auto& c : cases) {
    URL url = URL::fileURL(c.path, false);
    auto asset = photosAssetLocalIdentifier(url);
    // Unwraps the identifier to its text while keeping "none" as it is, so one comparison serves
    // both kinds of row.
    EXPECT_EQ(asset ? std::optional(asset->rawValue) : std::nullopt, c.asset) << c.path;
    EXPECT_EQ(isInPhotosSyndicationScope(url), c.inScope) << c.path;
  }
}

TEST(PhotosLibraryCollection, RestrictingKeepsEveryNode) {
  PhotosLibraryCollection album{{"A"}, "Rome", PhotosLibraryCollection::Kind::album, {{"1"}, {"2"}}, {}};
  PhotosLibraryCollection folder{{"F"}, "Trips", PhotosLibraryCollection::Kind::folder, {}, {album, album}};
  auto empty = folder.restricted({});
  ASSERT_EQ(empty.children.size(), 2u);
  EXPECT_TRUE(empty.children[0].assetLocalIdentifiers.empty());
  EXPECT_EQ(empty.children[1].title, "Rome");
  // Restricting is an intersection: the album holds 1 and 2, the allowed set is 2 and 3, so 2
  // stays and 3 is not added.
  EXPECT_EQ(folder.restricted({{"2"}, {"3"}}).children[0].assetLocalIdentifiers,
            (std::set<PhotosAssetLocalIdentifier>{{"2"}}));
}

// The parent folders come first because opening a stream for writing does not create them. The
// content is a single "x", so the client can tell photos from videos only by file name.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// A library with an album folder "Trips" (Oslo and Rome), an album "Family",
// an empty album and a loose photo at the top.
struct FolderLibrary : ::testing::Test {
  // The order of the members matters: the library path is built from the temporary folder, and the
  // client's functions read library and opened through this. Members are destroyed in reverse, so
  // the client goes before the data it refers to.
  testing::TemporaryDirectory temporary;
  fs::path library = temporary.path() / "Photos Library";
  std::vector<std::string> opened;
  PhotosLibraryClient client = PhotosLibraryClient::folderLibrary(
      [this] { return library; }, [this](const std::string& url) { opened.push_back(url); });

  FolderLibrary() {
    touch(library / "Trips" / "Rome" / "a.jpg");
    // A film beside a photo: it counts as an asset of the album but must stay out of the image
    // list. The text file in Oslo must stay out of that list too.
    touch(library / "Trips" / "Rome" / "b.mov");
    touch(library / "Trips" / "Oslo" / "a.jpg");
    touch(library / "Trips" / "Oslo" / "notes.txt");
    touch(library / "Family" / "x.png");
    touch(library / "Videos" / "y.mp4");
    fs::create_directories(library / "Empty");
    // Neither the hidden folder nor the loose photo below may show up as a collection at the top
    // level.
    fs::create_directories(library / ".hidden" / "z.jpg");
    touch(library / "loose.jpg");
  }
  // Opens a new stream on each call, so it gives the tree as it is now and shares nothing with a
  // stream that a test holds open.
  std::vector<PhotosLibraryCollection> tree() {
    auto stream = client.collections();
    return *stream.next();
  }
  // Returns a reference into the given list, so the list has to outlive the result. A missing
  // title throws, which fails the test with the name that was looked for.
  const PhotosLibraryCollection& named(const std::vector<PhotosLibraryCollection>& list, const std::string& title) {
    for (const auto& c : list)
      if (c.title == title) return c;
    throw std::runtime_error("no " + title);
  }
};

TEST_F(FolderLibrary, FoldersBecomeAlbumsAndFoldersWithStableIdentifiers) {
  EXPECT_EQ(client.authorizationStatus(), PhotosAuthorizationStatus::authorized);
  auto top = tree();
  std::vector<std::string> titles;
  for (const auto& c : top) titles.push_back(c.title);
  // The collections come back sorted by title, not in the order in which the fixture created them.
  EXPECT_EQ(titles, (std::vector<std::string>{"Empty", "Family", "Trips", "Videos"}));
  const auto& trips = named(top, "Trips");
  // A directory with subfolders becomes a folder without assets of its own; one without subfolders
  // becomes an album, even when it is empty.
  EXPECT_EQ(trips.kind, PhotosLibraryCollection::Kind::folder);
  EXPECT_TRUE(trips.assetLocalIdentifiers.empty());
  ASSERT_EQ(trips.children.size(), 2u);
  EXPECT_EQ(trips.children[0].title, "Oslo");
  EXPECT_EQ(trips.children[1].assetLocalIdentifiers.size(), 2u);
  EXPECT_EQ(named(top, "Empty").kind, PhotosLibraryCollection::Kind::album);
  EXPECT_TRUE(named(top, "Empty").assetLocalIdentifiers.empty());
  for (const auto& asset : named(top, "Family").assetLocalIdentifiers) {
    // The identifiers have the same form as those from a real library path: a 36-character UUID
    // followed by /L0/001.
    EXPECT_TRUE(asset.rawValue.ends_with("/L0/001")) << asset.rawValue;
    EXPECT_TRUE(UUID::fromString(asset.rawValue.substr(0, 36)));
  }
  // The same asset name in two albums is two assets; a second build agrees.
  EXPECT_NE(trips.children[0].assetLocalIdentifiers, trips.children[1].assetLocalIdentifiers);
  // A second build must give equal identifiers throughout, so they cannot be drawn at random while
  // the tree is being built.
  EXPECT_EQ(tree(), top);
}

TEST_F(FolderLibrary, ImagesMediaTypesAndShowing) {
  auto top = tree();
  const auto& trips = named(top, "Trips");
  auto oslo = *trips.children[0].assetLocalIdentifiers.begin();
  auto images = client.imageLocalIdentifiers(trips.localIdentifier);
  // Asking for a folder gathers the images of its albums: a.jpg from Oslo, then a.jpg from Rome.
  // The film in Rome is left out, and the order follows the children.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0], oslo);
  EXPECT_TRUE(client.imageLocalIdentifiers(named(top, "Videos").localIdentifier).empty());
  EXPECT_TRUE(client.imageLocalIdentifiers({"nothing"}).empty());

  auto video = *named(top, "Videos").assetLocalIdentifiers.begin();
  // An asset the library does not know is left out of the result and gets no default type, so
  // callers have to allow for a missing entry.
  auto types = client.mediaTypes({oslo, video, {"unknown/L0/001"}});
  EXPECT_EQ(types, (std::map<PhotosAssetLocalIdentifier, PhotosAssetMediaType>{
                       {oslo, PhotosAssetMediaType::image}, {video, PhotosAssetMediaType::video}}));

  client.showCollectionInPhotosApp(trips.localIdentifier);
  client.showAssetInPhotosApp(oslo);
  client.showAssetInPhotosApp({"unknown/L0/001"});
  // Showing an asset opens the folder that holds it, not the file. The unknown asset opens
  // nothing, so three calls leave two URLs.
  EXPECT_EQ(opened, (std::vector<std::string>{URL::fileURL((library / "Trips").string(), true).absoluteString(),
                                              URL::fileURL((library / "Trips" / "Oslo").string(), true)
                                                  .absoluteString()}));
}

TEST_F(FolderLibrary, TheLiveLibraryShowsACollectionThroughTheRevealItIsGiven) {
  auto preferences = UserPreferences::inMemory();
  // The quotes belong to the stored text: the preference is written as a quoted string and read
  // back as the bare path.
  preferences->setText("photosLibraryPath", "\"" + library.string() + "\"");
  withDependencies([&](DependencyValues& values) { values.set<UserPreferencesKey>(preferences); },
                   [&] {
                     std::vector<std::string> revealed;
                     const PhotosLibraryClient live = PhotosLibraryClient::liveValue([&](const std::string& folder) {
                       revealed.push_back(folder);
                       return true;  // shown: the folder is not opened as well
                     });
                     // The collection is copied here because the list it comes from is a temporary
                     // that ends with this statement; a reference to it would dangle on the next
                     // line.
                     const auto trips = named(*live.collections().next(), "Trips");
                     live.showCollectionInPhotosApp(trips.localIdentifier);
                     // An unknown collection must not reach the reveal function, so only one URL
                     // is collected.
                     live.showCollectionInPhotosApp({"nothing"});
                     EXPECT_EQ(revealed, (std::vector<std::string>{
                                             URL::fileURL((library / "Trips").string(), true).absoluteString()}));
                   });
}

TEST_F(FolderLibrary, TheTreeFollowsTheFolder) {
  // One stream is kept for the whole test, since the later values report changes made after the
  // first was taken.
  auto stream = client.collections();
  auto first = *stream.next();
  // An album moved in whole is a new node of a rebuilt tree.
  touch(temporary.path() / "Staging" / "New" / "n.jpg");
  // The rename brings in the folder and its photo in a single step. Creating them inside the
  // library would take several, and the stream could then deliver a tree from in between.
  fs::rename(temporary.path() / "Staging" / "New", library / "Trips" / "New");
  auto second = *stream.next();
  ASSERT_EQ(named(second, "Trips").children.size(), 3u);
  // "New" sorts ahead of Oslo and Rome, so it is the first child.
  EXPECT_EQ(named(second, "Trips").children[0].title, "New");
  EXPECT_EQ(named(second, "Trips").children[0].assetLocalIdentifiers.size(), 1u);
  // A photo added to an album: the same shape, one more asset.
  touch(library / "Family" / "w.jpg");
  auto third = *stream.next();
  EXPECT_EQ(named(third, "Family").assetLocalIdentifiers.size(), 2u);
  EXPECT_EQ(third.size(), first.size());
}

TEST(FolderLibraryAbsent, AccessIsNotPossibleAndTheTreeIsEmpty) {
  testing::TemporaryDirectory temporary;
  auto client = PhotosLibraryClient::folderLibrary([&] { return temporary.path() / "Missing"; },
                                                   [](const std::string&) {});
  EXPECT_EQ(client.authorizationStatus(), PhotosAuthorizationStatus::restricted);
  // Asking for access changes nothing: as long as the folder is absent, the answer stays
  // restricted.
  EXPECT_EQ(client.requestAuthorization(), PhotosAuthorizationStatus::restricted);
  auto stream = client.collections();
  // The stream still delivers a value, an empty list. That differs from an empty optional, which
  // carries no list at all.
  EXPECT_EQ(stream.next(), std::optional(std::vector<PhotosLibraryCollection>{}));
}

TEST(FolderLibraryLocation, APreferenceNamesAnotherFolder) {
  auto preferences = UserPreferences::inMemory();
  withDependencies([&](DependencyValues& values) { values.set<UserPreferencesKey>(preferences); },
                   [&] {
                     EXPECT_EQ(photosLibraryFolder().filename(), "Photos Library");
                     // The store is changed while the replacement is in force, and the next call
                     // already sees it, so the location is looked up anew and not kept from the
                     // first call.
                     preferences->setText("photosLibraryPath", "\"/srv/photos\"");
                     EXPECT_EQ(photosLibraryFolder(), fs::path("/srv/photos"));
                   });
}

}  // namespace
}  // namespace pelora
