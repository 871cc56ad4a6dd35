// A project of `count` photos for measuring the photo grid: the sample JPEG
// import records (documents and metadata filled), each photo with a rating
// from rejected to five stars and its own capture time, both drawn from a
// generator seeded with `seed`, so every run builds the same project.
#pragma once

#include <cstdint>

namespace pelora {

class Connection;

namespace testing {

// Seeds project 1 with photos 1 to `count` (at least 1) through `connection`.
void seedPhotoGridProject(Connection& connection, std::int64_t count, std::uint64_t seed = 2024);

}  // namespace testing
}  // namespace pelora
