// A project package of many photos, the shape one import of a camera's JPEG
// files leaves: every photo imported once from files on disk (100 to a
// folder), its capture time in the file's EXIF block and in the database
// alike, its metadata, rendering metadata, pipeline document and first edit
// stored, its import item processed. Ratings are drawn from a generator
// seeded with `seed` (most photos unrated, some rejected, the rest one to
// five stars), so every run builds the same project. The photos are small
// JPEGs of a few scenes, each file written once; later calls find them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pelora::testing {

struct LargeProjectOptions {
  std::int64_t photos = 100000;
  std::uint64_t seed = 2024;
  // Every photo selected, as a window that selected all of them leaves the
  // project; otherwise nothing is selected.
  bool allSelected = false;
  // The build that opened the project last (its release channel and build
  // version, as the project's history records them): a build of the same
  // channel opens it without asking. Nothing recorded when empty.
  std::string lastOpenedChannel = "dev", lastOpenedVersion = "1";
};

struct LargeProject {
  std::filesystem::path package;  // <root>/<name>.peloraproject
  std::filesystem::path photos;   // <root>/Photos, one folder per hundred
};

// Writes the photos below `root`/Photos (those already there are kept) and a
// fresh package `root`/`name`.peloraproject (an older one is replaced).
// Throws std::runtime_error naming what could not be written.
LargeProject writeLargeProject(const std::filesystem::path& root, const std::string& name,
                               const LargeProjectOptions& options = {});

}  // namespace pelora::testing
