/*
 * Loads the sample JPEG records, then overwrites rating and capture time of rows 1 to `count` from
 * one generator. Each photo draws its rating before its time, so swapping the draws changes the
 * project that a seed gives.
 */
#include "PhotoGridFixture/PhotoGridFixture.h"

#include <random>

#include "Database/Connection.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ImageMetadata/CaptureDateTime.h"

namespace pelora::testing {

void seedPhotoGridProject(Connection& connection, std::int64_t count, std::uint64_t seed) {
  seedProjectWithJPGFiles(connection, count);
  std::mt19937_64 generator(seed);
  std::uniform_int_distribution<int> rating(-1, 5);
  std::uniform_int_distribution<int> second(0, 365 * 24 * 3600 - 1);
  for (std::int64_t id = 1; id <= count; ++id) {
    connection.execute("UPDATE projectItems SET rating = ? WHERE id = ?", std::int64_t{rating(generator)}, id);
    const int s = second(generator);
    // Days stop at 28 so that they exist in each month. The largest s, 31535999, gives month 1 +
    // 11 = 12.
    const CaptureDateTime time{2024, 1 + (s / (31 * 24 * 3600)) % 12, 1 + (s / (24 * 3600)) % 28, (s / 3600) % 24,
                               (s / 60) % 60, s % 60};
    connection.execute("UPDATE importItems SET originalDateTime = ? WHERE id = ?", time.rawValue(), id);
  }
}

}  // namespace pelora::testing
