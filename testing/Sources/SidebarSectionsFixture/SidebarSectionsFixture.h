// A large project for measuring the sidebar's sections: by default 50,000
// photos in 500 groups, each photo a member of two groups, 5 % rejected.
// Every kind of record is seeded by its own function over a connection, so a
// benchmark seeds only what its section reads and new kinds of records (facts
// of each photo, catalogs, albums) are added as functions of their own beside
// these. Every value is derived from the photo's index: each run builds the
// same project.
#pragma once

#include <cstdint>
#include <memory>

namespace pelora {

class Connection;

namespace testing {

struct SidebarSectionsShape {
  std::int64_t photos = 50000;
  std::int64_t groups = 500;
  std::int64_t groupsPerPhoto = 2;  // at most `groups`
  std::int64_t rejectedEvery = 20;  // every n-th photo is rejected (5 %); 0 for none
};

// The rating photo `index` (0-based, photo id index + 1) gets: rejected (-1)
// for every `rejectedEvery`-th photo, otherwise index % 6 stars (0 to 5).
std::int64_t sidebarSectionsRating(const SidebarSectionsShape& shape, std::int64_t index);

// The groups photo `index` is a member of (0-based group indexes, group id
// index + 1): `groupsPerPhoto` distinct groups spread evenly, so every group
// holds about photos * groupsPerPhoto / groups photos.
std::int64_t sidebarSectionsGroupOf(const SidebarSectionsShape& shape, std::int64_t index, std::int64_t membership);

// Project 1 "Sidebar Sections" with one completed import (batch 1) from one
// import folder, and its photos 1 to `photos`: an import item
// ("<year>/IMG_<n>.CR3"), a project item with its rating and a primary image
// each. The connection must be a prepared project database without rows,
// inside a transaction (a photo names its image before the image exists).
void seedSidebarSectionsPhotos(Connection& connection, const SidebarSectionsShape& shape);

// Groups 1 to `groups` of project 1, named "Group <n>" (1-based) in position
// order, group 1 the target group, and the photos' memberships. Seed the
// photos first.
void seedSidebarSectionsGroups(Connection& connection, const SidebarSectionsShape& shape);

// Both of the above in one transaction.
void seedSidebarSectionsProject(Connection& connection, const SidebarSectionsShape& shape = {});

// A new prepared in-memory project database seeded with the photos and groups.
std::unique_ptr<Connection> makeSidebarSectionsProject(const SidebarSectionsShape& shape = {});

}  // namespace testing
}  // namespace pelora
