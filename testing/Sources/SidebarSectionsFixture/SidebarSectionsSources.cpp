/*
 * Fills the Lightroom catalog tables and the Apple Photos mirror with rows computed from loop
 * indexes. Each seeding function first writes its tree of containers, then reads the photos'
 * import items in photo order and links them to the tree by recomputing ids instead of looking
 * them up. The formulas of the second half must therefore follow the insertion order and naming of
 * the first. Neither function opens a transaction itself.
 */
#include "SidebarSectionsFixture/SidebarSectionsSources.h"

#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.h"

namespace pelora::testing {

namespace {

// Collection and item rows both take their URL from here, which keeps the values in the two tables
// equal.
std::string catalogUrl(std::int64_t catalog) {
  return "file:///data/Lightroom/Catalog%20" + std::to_string(catalog + 1) + ".lrcat";
}

// The import item of each photo's primary image, by photo id.
std::vector<std::int64_t> importItemsOfPhotos(Connection& c) {
  // The order by photo id makes position i the photo with index i, provided every photo has a
  // primary image: the inner join leaves out one without.
  return c.fetchAll<std::int64_t>(
      "SELECT m.importItemId FROM projectItems p JOIN projectImages m ON m.id = p.primaryImageId ORDER BY p.id");
}

}  // namespace

void seedSidebarSectionsCatalogs(Connection& c, std::int64_t photos, const SidebarSectionsSources& sources) {
  const std::int64_t perCatalog = 1 + sources.setsPerCatalog * (1 + sources.collectionsPerSet);
  // Collection ids: catalog k's quick collection is k * perCatalog + 1, then
  // each set followed by its collections.
  for (std::int64_t k = 0; k < sources.catalogs; ++k) {
    std::int64_t id = k * perCatalog;
    std::int64_t local = 0;
    // Ids run on through all catalogs, while local ids start at 1 again in each.
    auto insert = [&](const std::string& name, const char* kind, std::optional<std::int64_t> parent) {
      c.execute("INSERT INTO lrcatCollections (id, projectId, catalogUrl, localId, parentId, name, kind) "
                "VALUES (?, 1, ?, ?, ?, ?, ?)",
                ++id, catalogUrl(k), ++local, parent, name, kind);
      return id;
    };
    insert("Quick", "quickCollection", std::nullopt);
    for (std::int64_t s = 0; s < sources.setsPerCatalog; ++s) {
      // Named downwards, by default from "Set 19" to "Set 1", so names sort differently from ids.
      const auto set = insert("Set " + std::to_string(sources.setsPerCatalog - s), "collectionSet", std::nullopt);
      for (std::int64_t n = 0; n < sources.collectionsPerSet; ++n)
        insert("Collection " + std::to_string(n + 1), "collection", set);
    }
  }
  const auto items = importItemsOfPhotos(c);
  const std::int64_t collections = sources.setsPerCatalog * sources.collectionsPerSet;
  for (std::int64_t i = 0; i < photos && i < static_cast<std::int64_t>(items.size()); ++i) {
    const std::int64_t k = i % sources.catalogs;
    c.execute("INSERT INTO lrcatItems (catalogUrl, importItemId, localId) VALUES (?, ?, ?)", catalogUrl(k), items[i],
              i + 1);
    for (std::int64_t m = 0; m < 2; ++m) {
      // The n-th plain collection of the catalog: past the quick collection,
      // the sets before its own and its set.
      const std::int64_t n = (i / sources.catalogs + m * (collections / 2)) % collections;
      const std::int64_t set = n / sources.collectionsPerSet, j = n % sources.collectionsPerSet;
      // By default photo index 45 has k = 5 and, for m = 0, n = 2: set 0, j = 2, id 5 * 210 + 2 +
      // 0 + 1 + 2 = 1055. For m = 1, n is 97, half a catalog further on; the two differ whenever a
      // catalog has at least two collections.
      const std::int64_t id = k * perCatalog + 2 + set * (1 + sources.collectionsPerSet) + 1 + j;
      c.execute("INSERT INTO lrcatCollectionItems (lightroomCollectionId, importItemId) VALUES (?, ?)", id,
                items[i]);
    }
  }
}

void seedSidebarSectionsAlbums(Connection& c, std::int64_t photos, const SidebarSectionsSources& sources) {
  // One counter serves folders and albums: by default folder 0 takes position 0, its albums 1 to
  // 9, and folder 1 takes 10.
  std::int64_t position = 0;
  for (std::int64_t f = 0; f < sources.folders; ++f) {
    const std::string folder = "folder-" + std::to_string(f);
    c.execute("INSERT INTO photosCollections (localIdentifier, parentLocalIdentifier, title, kind, position) "
              "VALUES (?, NULL, ?, 'folder', ?)",
              folder, "Folder " + std::to_string(f + 1), position++);
    for (std::int64_t a = 0; a < sources.albumsPerFolder; ++a)
      c.execute("INSERT INTO photosCollections (localIdentifier, parentLocalIdentifier, title, kind, position) "
                "VALUES (?, ?, ?, 'album', ?)",
                "album-" + std::to_string(f * sources.albumsPerFolder + a), folder,
                "Album " + std::to_string(a + 1), position++);
  }
  const auto items = importItemsOfPhotos(c);
  const std::int64_t albums = sources.folders * sources.albumsPerFolder;
  for (std::int64_t i = 1; i < photos && i < static_cast<std::int64_t>(items.size()); i += 2) {
    const std::string asset = "asset-" + std::to_string(i) + "/L0/001";
    c.execute("UPDATE importItems SET assetLocalIdentifier = ? WHERE id = ?", asset, items[i]);
    for (std::int64_t m = 0; m < 2; ++m) {
      // By default photo index 1 gets albums 0 and 225, in folders 0 and 25. With a single folder
      // both albums name the same one, and OR IGNORE lets its repeated row pass.
      const std::int64_t album = (i / 2 + m * (albums / 2)) % albums;
      // A folder lists the assets of the albums below it.
      for (const auto& collection : {"album-" + std::to_string(album),
                                     "folder-" + std::to_string(album / sources.albumsPerFolder)})
        c.execute("INSERT OR IGNORE INTO photosCollectionAssets (collectionLocalIdentifier, assetLocalIdentifier) "
                  "VALUES (?, ?)",
                  collection, asset);
    }
  }
}

}  // namespace pelora::testing
