#include "LargeProjectFixture/LargeProjectFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "PhotoRenderingClient/RenderingMetadata.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Samples/SampleRecords.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Tables/CompiledRecords.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora::testing {

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 320;
constexpr int kScenes = 12;
constexpr std::int64_t kPerFolder = 100;
// The capture date every scene is written with, replaced in each copy.
constexpr std::string_view kTemplateDate = "2000:01:01 00:00:00";

std::vector<char> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// One scene per hue: a sky over a horizon with a sun, so that the grid's
// thumbnails look like photos and differ from their neighbours.
std::vector<std::vector<char>> sceneTemplates(const fs::path& scratch) {
  std::vector<std::vector<char>> scenes;
  for (int s = 0; s < kScenes; ++s) {
    JPEGFixture fixture;
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.quality = 80;
    fixture.dateTimeOriginal = std::string(kTemplateDate);
    const double hue = 6.2831853 * s / kScenes;
    fixture.scene = [hue](int x, int y, std::uint8_t rgb[3]) {
      const double horizon = kHeight * 0.6 + 12 * std::sin(x * 0.02 + hue);
      const double dx = x - kWidth * 0.7, dy = y - kHeight * 0.3;
      const bool sun = dx * dx + dy * dy < 900;
      const double t = y / double(kHeight);
      double r, g, b;
      if (sun) {
        r = 250, g = 230, b = 180;
      } else if (y < horizon) {
        r = 90 + 80 * std::cos(hue) * t + 60 * t, g = 130 + 50 * t, b = 210 - 40 * t + 30 * std::sin(hue);
      } else {
        r = 60 + 40 * std::sin(hue + x * 0.01), g = 90 + 30 * t, b = 50 + 20 * std::cos(hue);
      }
      rgb[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
      rgb[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
      rgb[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
    };
    const fs::path file = scratch / ("scene" + std::to_string(s) + ".jpg");
    writeJPEG(file, fixture);
    scenes.push_back(readFile(file));
    fs::remove(file);
  }
  return scenes;
}

std::string folderName(std::int64_t photo) {
  char text[32];
  std::snprintf(text, sizeof text, "%03lld", static_cast<long long>((photo - 1) / kPerFolder));
  return text;
}

std::string fileName(std::int64_t photo) {
  char text[32];
  std::snprintf(text, sizeof text, "IMG_%06lld.JPG", static_cast<long long>(photo));
  return text;
}

// The bytes of `scene` with every copy of the template date replaced.
void writeWithDate(const fs::path& path, std::vector<char> bytes, const std::string& date) {
  auto at = bytes.begin();
  while ((at = std::search(at, bytes.end(), kTemplateDate.begin(), kTemplateDate.end())) != bytes.end()) {
    std::copy(date.begin(), date.end(), at);
    at += static_cast<std::ptrdiff_t>(date.size());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Photo {
  CaptureDateTime captured;
  XMPRating rating = XMPRating::zero;
};

// Most photos of a shoot are unrated; a few are rejected, the rest starred.
std::vector<Photo> drawPhotos(std::int64_t count, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> stars(1, 5);
  std::vector<Photo> photos(static_cast<std::size_t>(count));
  // A shoot's photos in the order the camera took them: a few seconds apart.
  std::uniform_int_distribution<int> gap(1, 40);
  std::int64_t second = 0;
  for (auto& photo : photos) {
    second += gap(generator);
    const std::int64_t day = second / 86400;
    photo.captured = CaptureDateTime{2024, static_cast<int>(1 + (day / 28) % 12), static_cast<int>(1 + day % 28),
                                     static_cast<int>(second / 3600 % 24), static_cast<int>(second / 60 % 60),
                                     static_cast<int>(second % 60)};
    const int k = kind(generator);
    photo.rating = k < 60 ? XMPRating::zero : k < 65 ? XMPRating::rejected : static_cast<XMPRating>(1 + stars(generator));
  }
  return photos;
}

}  // namespace

LargeProject writeLargeProject(const fs::path& root, const std::string& name, const LargeProjectOptions& options) {
  if (options.photos < 1) throw std::runtime_error("a large project needs at least one photo");
  LargeProject made{root / (name + ".peloraproject"), root / "Photos"};
  const std::vector<Photo> photos = drawPhotos(options.photos, options.seed);

  fs::create_directories(made.photos);
  std::vector<std::vector<char>> scenes;
  for (std::int64_t id = 1; id <= options.photos; ++id) {
    const fs::path folder = made.photos / folderName(id);
    const fs::path file = folder / fileName(id);
    std::error_code error;
    if (fs::is_regular_file(file, error)) continue;
    if (scenes.empty()) scenes = sceneTemplates(root);
    fs::create_directories(folder);
    const std::string exif = photos[static_cast<std::size_t>(id - 1)].captured.rawValue();
    // "YYYY-MM-DD HH:MM:SS" in the database, "YYYY:MM:DD HH:MM:SS" in EXIF.
    std::string date = exif.substr(0, 19);
    std::replace(date.begin(), date.begin() + 10, '-', ':');
    writeWithDate(file, scenes[static_cast<std::size_t>(id % kScenes)], date);
  }

  fs::remove_all(made.package);
  fs::create_directories(made.package);
  const fs::path databasePath = made.package / "Project.sqlite";
  Database database = Database::openPool(databasePath.string(), projectDatabaseConfiguration());
  prepareProjectDatabase(database);

  const fs::path anyPhoto = made.photos / folderName(1) / fileName(1);
  ImageRenderingMetadata rendering;
  rendering.ciImage = CIImageRenderingMetadata::fromURL(anyPhoto);
  const PipelineDocument pipeline(PipelineDescriptor::displayDomain(),
                                  {PipelineOption{{kWidth, kHeight}, PipelineInputType::displayDomainInput()}});

  database.write([&](Connection& c) {
    insert(c, ProjectSamples::draft(1, name));
    insert(c, ImportBatchSamples::sample(1, 1, URL::fileURL(made.photos.string(), true).absoluteString(),
                                         ImportBatchStatus::completed));
    for (std::int64_t folder = 0; folder * kPerFolder < options.photos; ++folder) {
      insert(c, ImportFolderSamples::sample(folder + 1, 1,
                                            RootURL::fromFileSystemPath((made.photos / folderName(folder * kPerFolder + 1)).string() + "/")
                                                .rawValue()));
    }
    for (std::int64_t id = 1; id <= options.photos; ++id) {
      const Photo& photo = photos[static_cast<std::size_t>(id - 1)];
      ImportItem::Draft item =
          ImportItemSamples::sampleJPG(id, 1, (id - 1) / kPerFolder + 1, ImportItemStatus::processed, fileName(id));
      ImageMetadata metadata;
      metadata.originalFileName = fileName(id);
      metadata.captureDateTime = photo.captured;
      metadata.pixelSize = PixelSize(kWidth, kHeight);
      metadata.orientedPixelSize = PixelSize(kWidth, kHeight);
      metadata.imageType = ImageType(UTType::jpeg().identifier());
      metadata.cameraMake = "Pelora";
      metadata.cameraModel = "Bench Camera";
      item.extractedMetadata = ExtractedMetadata{metadata};
      item.originalFileName = fileName(id);
      item.originalDateTime = photo.captured;
      item.pipelineImageMetadata = rendering;
      item.pipelineDocument = pipeline;
      insert(c, item);
      ProjectItemSamples::insertWithImage(c, id, id, 1, id, photo.rating);
      insert(c, ProjectEditSamples::sampleDisplay(id, id));
    }
    if (!options.lastOpenedChannel.empty()) {
      c.execute("INSERT INTO projectDatabaseHistory (channel, version, openPolicy, lastOpenedAt) "
                "VALUES (?, ?, NULL, strftime('%Y-%m-%d %H:%M:%f', 'now'))",
                options.lastOpenedChannel, options.lastOpenedVersion);
    }
    if (options.allSelected) {
      c.execute(
          "INSERT INTO itemSelection (projectItemId, isPrimary, position) "
          "SELECT id, id = 1, id - 1 FROM projectItems ORDER BY id");
    }
  });
  return made;
}

}  // namespace pelora::testing
