#include "SidebarSectionsFixture/SidebarSectionsFacts.h"

#include "Database/Connection.h"

namespace pelora::testing {

void seedSidebarSectionsFacts(Connection& connection, const SidebarSectionsFactsShape& facts) {
  // Item id n belongs to photo index n - 1: the photos' items are the first
  // rows of a fresh table. Runs of neighbouring photos share a day (55), a
  // camera (13) and a lens (7), as shots of one outing do; runs longer than
  // one keep every value clear of the fixture's regular rejections.
  connection.execute(
      R"(UPDATE importItems SET
           originalDateTime = date('2021-01-01', '+' || (((id - 1) / 55) % ?1) || ' days') || ' 12:00:00.000',
           contentType = CASE WHEN ?4 > 0 AND (id - 1) % ?4 = 1 THEN 'public.jpeg' ELSE contentType END,
           extractedMetadata = json_object('imageMetadata', json_object(
             'cameraMake', 'Make ' || ((((id - 1) / 13) % ?2) / 4 + 1),
             'cameraModel', 'Model ' || ((((id - 1) / 13) % ?2) / 4 + 1) || '-' || ((((id - 1) / 13) % ?2) % 4 + 1),
             'lensModel', 'Lens ' || (((id - 1) / 7) % ?3 + 1))))",
      facts.days, facts.cameras, facts.lenses, facts.jpegEvery);
}

}  // namespace pelora::testing
