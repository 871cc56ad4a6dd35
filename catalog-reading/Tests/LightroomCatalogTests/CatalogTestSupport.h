// Small catalogs for the reader's tests, and running a construction that
// waits out its retry pause on the test clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "LightroomCatalog/LightroomCatalogReader.h"
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"

namespace pelora::testing {

// One root with one folder and `photos` photos (ids from 1), unflagged and
// unrated, taken a day apart from 2023-05-01.
inline LightroomCatalogFixture smallCatalog(int photos = 2) {
  LightroomCatalogFixture catalog;
  catalog.roots.push_back({1, "Photos", "/Volumes/Photos/"});
  catalog.folders.push_back({10, 1, "2023/"});
  for (int i = 1; i <= photos; ++i) {
    LightroomCatalogFixture::Photo photo;
    photo.captureTime = "2023-05-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "T10:00:00.00";
    catalog.addPhoto(i, 10, "IMG_" + std::to_string(i), "CR2", photo);
  }
  return catalog;
}

// Each test process leaves its (empty) process folder behind, as the
// application does; the next tests sweep them as its catalog client does.
inline void sweepStaleSnapshots() {
  try {
    LightroomCatalogReader::removeStaleSnapshots();
  } catch (const std::exception&) {
  }
}

inline LightroomCatalog::Filter everyFlag() {
  return {{LightroomCatalog::Flag::picked, LightroomCatalog::Flag::rejected, std::nullopt}, std::nullopt, std::nullopt};
}

inline std::vector<std::int64_t> photoIds(const LightroomCatalogReader& reader,
                                          const LightroomCatalog::Scope& scope = LightroomCatalog::Scope::all(),
                                          const LightroomCatalog::Filter& filter = everyFlag(),
                                          const LightroomCatalog::Sort& sort = {}) {
  std::vector<std::int64_t> ids;
  for (const auto& photo : reader.photos(scope, filter, sort)) ids.push_back(photo.id);
  return ids;
}

inline AbsoluteURL catalogURL(const std::filesystem::path& path) {
  return AbsoluteURL::fromFileSystemPath(path.string());
}

// Runs `body` on a thread of its own with the current dependencies, lets the
// one-second pause before its retry pass on the test clock, and answers what
// it answers (or rethrows what it throws).
template <class F>
auto afterOneRetry(F body) {
  auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  if (!clock) throw std::logic_error("the tests run on the test clock");
  auto values = DependencyValues::current();
  auto running = std::async(std::launch::async, [values, body]() mutable { return withDependencies(values, body); });
  clock->waitForSleepers(1);
  clock->advance(std::chrono::seconds(1));
  return running.get();
}

}  // namespace pelora::testing
