/*
 * Checks the stored list of import sources: adding, ordering, moving, renaming, relocating and
 * deleting them, and turning each into a location for the current machine. Folders, catalogs and
 * catalog roots refer to path registrations, and bindings give a registration its place on one
 * machine. The tests therefore write under one machine id and read under another. Positions define
 * the order of the list, and several checks rely on the exact numbers left by earlier steps in the
 * same test.
 */
#include "SettingsModel/ImportSources.h"

#include <gtest/gtest.h>

#include "SettingsModel/ExportPreset.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using testing::onTestMachine;
using Location = LocatedImportSource::Location;

std::int64_t sourceRowCount(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

// Also used for catalog files, although a root URL stands for a directory. The catalog functions
// accept that form, and the catalog is still located as a file.
RootURL sourceFolder(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// Reads the order from the position column itself, so a move counts only once it has been stored.
std::vector<std::string> namesByPosition(Database& database) {
  return database.read([](Connection& c) {
    return c.fetchAll<std::string>("SELECT name FROM importSources ORDER BY position");
  });
}

TEST(ImportSources, AddingSourcesNamesThemAndAppendsThemInOrder) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    database.write([](Connection& c) {
      // The name comes from the last path component. For the catalog below, the extension is
      // dropped too, so "Family.lrcat" becomes "Family".
      auto first = insertImportSource(c, CatalogSource::folder(sourceFolder("/Photos/2024")));
      EXPECT_EQ(first.name, "2024");
      EXPECT_EQ(first.position, 0);
      auto catalog = insertImportSource(c, CatalogSource::lightroom({AbsoluteURL::fromFileSystemPath("/LR/Family.lrcat"), {}}));
      EXPECT_EQ(catalog.name, "Family");
      EXPECT_EQ(catalog.kind, ImportSource::Kind::lightroomCatalog);
      // A catalog is bound as the file it is.
      EXPECT_EQ(c.fetchAll<std::string>("SELECT originalUrl FROM pathRegistrations WHERE id = ?", *catalog.pathRegistrationId),
                std::vector<std::string>{"file:///LR/Family.lrcat"});
      EXPECT_EQ(c.fetchAll<std::string>("SELECT currentUrl FROM pathBindings WHERE pathRegistrationId = ?",
                                        *catalog.pathRegistrationId),
                std::vector<std::string>{"file:///LR/Family.lrcat"});
      auto photos = insertImportSource(c, CatalogSource::photosLibrary());
      EXPECT_EQ(photos.name, "Photo Library");
      EXPECT_EQ(photos.pathRegistrationId, std::nullopt);
      // There can be one photo library source: adding it again returns the existing row, and no
      // further position is used up.
      EXPECT_EQ(insertPhotosLibrarySource(c), photos);
      // Positions 0, 1 and 2 are taken, and deleting the catalog leaves 0 and 2. The next source
      // gets 2 + 1 = 3; numbering by row count would give 2 and collide with the photo library.
      deleteImportSource(c, catalog.id);
      EXPECT_EQ(insertFolderSource(c, sourceFolder("/Photos/2024")).position, 3) << "after the gap, the largest plus one";
    });
    EXPECT_EQ(sourceRowCount(database, "importSources"), 3);
    EXPECT_EQ(sourceRowCount(database, "pathRegistrations"), 2) << "the same folder twice: two registrations";
  });
}

TEST(ImportSources, MovingRenumbersWithoutBreakingUniqueness) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    database.write([](Connection& c) {
      for (const char* path : {"/first", "/second", "/last"}) insertFolderSource(c, sourceFolder(path));
      // Moves the source at index 2 to the front. Each row's new position was held by another row
      // before the call: last goes from 2 to 0, first from 0 to 1, second from 1 to 2. Renumbering
      // has to get through that without two rows sharing a position.
      moveImportSources(c, {2}, 0);
    });
    EXPECT_EQ(namesByPosition(database), (std::vector<std::string>{"last", "first", "second"}));
    EXPECT_EQ(database.read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT position FROM importSources ORDER BY position"); }),
              (std::vector<std::int64_t>{0, 1, 2}));
    // The destination is counted in the list as it was before the move, so 3 means the end. From
    // last, first, second, moving the first two there gives second, last, first, with the moved
    // pair kept in order.
    database.write([](Connection& c) { moveImportSources(c, {0, 1}, 3); });
    EXPECT_EQ(namesByPosition(database), (std::vector<std::string>{"second", "last", "first"}));
    database.write([](Connection& c) {
      auto id = c.fetchOne<ImportSource::ID>("SELECT id FROM importSources WHERE name = 'first'");
      // The surrounding spaces are kept: a rename stores the text as given, without trimming.
      renameImportSource(c, *id, " Renamed ");
    });
    EXPECT_EQ(namesByPosition(database).back(), " Renamed ");
  });
}

TEST(ImportSources, SourcesAreLocatedForTheMachineInPositionOrder) {
  Database database = testing::migratedSettingsDatabase();
  ImportSource here, elsewhere, catalog, photos;
  onTestMachine({.id = "machine-b"}, [&] {
    // Inserted first, so it has position 0, but it is bound on machine-b only. The default machine
    // later finds it without a binding.
    elsewhere = database.write([](Connection& c) { return insertFolderSource(c, sourceFolder("/Elsewhere")); });
  });
  onTestMachine({}, [&] {
    database.write([&](Connection& c) {
      photos = insertPhotosLibrarySource(c);
      here = insertFolderSource(c, sourceFolder("/Here"));
      relocateImportSource(c, here.id, sourceFolder("/Here/Moved"));
      catalog = insertLightroomCatalogSource(c, sourceFolder("/LR/Travel.lrcat"));
      mapLightroomRoot(c, catalog.id, "C:\\Photos", sourceFolder("/mnt/photos"));
      mapLightroomRoot(c, catalog.id, "D:\\Old", sourceFolder("/mnt/old"));
      mapLightroomRoot(c, here.id, "X", sourceFolder("/x"));  // not a catalog: nothing
      // Plain SQL makes a folder row that has no registration. Such a row has no place to point
      // to, so it is left out of the located list, and a request for its id gives nothing.
      c.execute("INSERT INTO importSources (kind, name, position) VALUES ('folder', 'Orphan', 99)");
    });
  });
  onTestMachine({.id = "machine-b"}, [&] {
    // This root is mapped on machine-b only. The catalog read on the default machine below
    // therefore lists two roots, not three.
    database.write([&](Connection& c) { mapLightroomRoot(c, catalog.id, "E:\\Other", sourceFolder("/b/other")); });
  });
  onTestMachine({}, [&] {
    auto located = database.read([](Connection& c) { return LocatedImportSourcesRequest().fetch(c); });
    ASSERT_EQ(located.size(), 4u) << "the source without registration is left out";
    EXPECT_EQ(located[0].id, elsewhere.id);
    // With no binding on this machine, the location comes from the registered folder, and the
    // missing binding id tells callers so.
    EXPECT_EQ(located[0].location, Location{Location::Folder{sourceFolder("/Elsewhere")}});
    EXPECT_EQ(located[0].pathBindingId, std::nullopt);
    EXPECT_EQ(located[1].location, Location{Location::PhotosLibrary{}});
    // The source was added at "/Here" and then relocated, so the path of the relocation is the one
    // that must be reported.
    EXPECT_EQ(located[2].location, Location{Location::Folder{sourceFolder("/Here/Moved")}});
    EXPECT_TRUE(located[2].pathBindingId);
    auto expectedCatalog = Location::LightroomCatalogFile{
        AbsoluteURL::fromFileSystemPath("/LR/Travel.lrcat"),
        {{"C:\\Photos", sourceFolder("/mnt/photos")}, {"D:\\Old", sourceFolder("/mnt/old")}}};
    EXPECT_EQ(located[3].location, Location{expectedCatalog});
    // The catalog went in as a root URL but is located as a file: its URL ends in the last letter
    // of ".lrcat", with no trailing slash.
    EXPECT_EQ(expectedCatalog.url.rawValue().back(), 't');

    // The search goes by catalog URL through sources already located, without the database. A
    // match pairs the source with its catalog location, so the caller gets the mapped roots in the
    // same step.
    auto found = LocatedImportSource::findLightroomCatalog(expectedCatalog.url, located);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.id, catalog.id);
    EXPECT_EQ(found->second.rootLocations.size(), 2u);
    EXPECT_FALSE(LocatedImportSource::findLightroomCatalog(AbsoluteURL::fromFileSystemPath("/LR/Other.lrcat"), located));
    EXPECT_EQ(located[2].catalogSource(), CatalogSource::folder(sourceFolder("/Here/Moved")));

    // A request for one source must give the same value as its entry in the full list, binding id
    // included.
    EXPECT_EQ(database.read([&](Connection& c) { return LocatedImportSourceRequest(here.id).fetch(c); }), located[2]);
    auto orphan = database.read([](Connection& c) { return *c.fetchOne<ImportSource::ID>("SELECT id FROM importSources WHERE name = 'Orphan'"); });
    EXPECT_EQ(database.read([&](Connection& c) { return LocatedImportSourceRequest(orphan).fetch(c); }), std::nullopt);
    EXPECT_EQ(database.read([](Connection& c) { return LocatedImportSourceRequest(ImportSource::ID{}).fetch(c); }),
              std::nullopt);
  });
}

TEST(ImportSources, BindingKeepsTheMachineNameAndDeletingPrunesUnusedRegistrations) {
  Database database = testing::migratedSettingsDatabase();
  ImportSource catalog, folderSource;
  onTestMachine({.id = "machine-a", .name = "Studio"}, [&] {
    database.write([&](Connection& c) {
      catalog = insertLightroomCatalogSource(c, sourceFolder("/LR/Family.lrcat"));
      mapLightroomRoot(c, catalog.id, "/Volumes/Photos", sourceFolder("/media/Photos"));
      mapLightroomRoot(c, catalog.id, "/Volumes/Shared", sourceFolder("/media/Shared"));
      folderSource = insertFolderSource(c, sourceFolder("/Shared"));
    });
  });
  onTestMachine({.id = "machine-b", .name = "Laptop"}, [&] {
    // The source was added on machine-a, so this relocation creates the first binding for
    // machine-b and records the name "Laptop" with it.
    database.write([&](Connection& c) { relocateImportSource(c, folderSource.id, sourceFolder("/b/Shared")); });
  });
  onTestMachine({.id = "machine-b", .name = "Renamed"}, [&] {
    // Same machine id, new machine name: the existing binding gets the new URL but keeps the name
    // recorded when it was created.
    database.write([&](Connection& c) { relocateImportSource(c, folderSource.id, sourceFolder("/b/Shared2")); });
    // The registration id kept from the insertion is still valid, because relocating changes the
    // binding and leaves the source on its registration.
    auto binding = database.read([&](Connection& c) { return localBinding(c, *folderSource.pathRegistrationId); });
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->currentUrl, sourceFolder("/b/Shared2"));
    EXPECT_EQ(binding->machineName, "Laptop");
  });
  onTestMachine({}, [&] {
    database.write([&](Connection& c) {
      // One root's registration is also an export preset's folder.
      auto shared = c.fetchOne<PathRegistration::ID>(
          "SELECT pathRegistrationId FROM lightroomCatalogRoots WHERE absolutePath = '/Volumes/Shared'");
      insertReturning(c, ExportPreset::Draft{.name = "P", .rootPathRegistrationId = *shared});
      // Unmapping a root path that was never mapped does nothing, and the deletion that follows
      // still finds both roots.
      unmapLightroomRoot(c, catalog.id, "/nowhere");
      // Four registrations exist at this point: the catalog, its two roots and the folder source.
      // Deleting the catalog drops its own and that of "/Volumes/Photos", but the one for
      // "/Volumes/Shared" stays because the preset uses it, which leaves two.
      deleteImportSource(c, catalog.id);
    });
    EXPECT_EQ(sourceRowCount(database, "lightroomCatalogRoots"), 0);
    EXPECT_EQ(sourceRowCount(database, "pathRegistrations"), 2) << "the preset's and the folder source's";
    // Two machines have bound this folder, yet bindings do not keep a registration alive. Once the
    // source is gone the registration goes too, and only the preset's is left.
    database.write([&](Connection& c) { deleteImportSource(c, folderSource.id); });
    EXPECT_EQ(sourceRowCount(database, "pathRegistrations"), 1);
  });
}

}  // namespace
}  // namespace pelora
