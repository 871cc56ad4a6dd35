// The sources of the large sidebar project: Lightroom Classic catalogs with
// their collection trees and an Apple Photos mirror of albums in folders,
// over the photos that seedSidebarSectionsPhotos made. By default 20
// catalogs of 200 collections each (a quick collection, 19 collection sets
// of 10 collections) and 500 albums and folders (50 folders of 9 albums);
// every photo comes from one catalog and lies in two of its collections,
// every second photo is a library asset in two albums. Values follow the
// photo's index, so each run builds the same project.
#pragma once

#include <cstdint>

namespace pelora {

class Connection;

namespace testing {

struct SidebarSectionsSources {
  std::int64_t catalogs = 20;
  std::int64_t setsPerCatalog = 19;
  std::int64_t collectionsPerSet = 10;
  std::int64_t folders = 50;
  std::int64_t albumsPerFolder = 9;
};

// The catalogs' collections and each photo's catalog and collection rows.
// Photos 1 to `photos` and their import items must exist.
void seedSidebarSectionsCatalogs(Connection& connection, std::int64_t photos,
                                 const SidebarSectionsSources& sources = {});
// The album mirror, and the asset identifiers of every second photo's import
// item with their album memberships.
void seedSidebarSectionsAlbums(Connection& connection, std::int64_t photos,
                               const SidebarSectionsSources& sources = {});

}  // namespace testing
}  // namespace pelora
