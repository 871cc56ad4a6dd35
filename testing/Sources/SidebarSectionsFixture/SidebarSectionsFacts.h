// Facts for every photo of the large sidebar project: a capture day, a
// camera and a lens, each derived from the photo's index, so the metadata
// section has many values of each kind to count.
#pragma once

#include <cstdint>

#include "SidebarSectionsFixture/SidebarSectionsFixture.h"

namespace pelora {

class Connection;

namespace testing {

struct SidebarSectionsFactsShape {
  std::int64_t cameras = 40;  // makes of four models each: "Make 1" with "Model 1-1" to "Model 1-4"…
  std::int64_t lenses = 30;   // "Lens 1" to "Lens 30"
  std::int64_t days = 900;    // consecutive days from 2021-01-01; all used from 49,500 photos on
  std::int64_t jpegEvery = 10;  // every n-th photo is a JPEG instead of a raw file; 0 for none
};

// Sets the capture date-time and the camera and lens metadata of every
// import item of the seeded photos (the facts table follows through its
// triggers), in one statement. Seed the photos first.
void seedSidebarSectionsFacts(Connection& connection, const SidebarSectionsFactsShape& facts = {});

}  // namespace testing
}  // namespace pelora
