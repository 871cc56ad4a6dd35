// look-contact-sheet <sheet.png>: every default look of a new project on four
// photos, in one PNG, each tile with its look's name under it, so that the
// looks can be judged at a glance. The photos are the shared fixtures' Canon
// DNG and JPEG when the fixtures folder is there ($PELORA_SHARED_DIR/fixtures,
// else ../shared/fixtures beside the checkout) and the engine renders them
// (the fixtures' RAW files are cut down to their metadata), and generated
// scenes for the rest. Each tile is the photo's export render with the look applied, as the
// default looks' rows hold it (their lookup tables read from this build's
// resources). Nothing is written but the sheet; the generated photos live in
// a temporary folder that is removed at the end.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "LookRendering/LookRendering.h"
#include "ProjectStorageFeature/DefaultLooks.h"
#include "LookRenderingPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace pelora;

struct Photo {
  std::string title;
  fs::path file;
  double exposure = 0;
};

struct NamedLook {
  std::string name;
  ResolvedLook look;
};

// The default looks as a new project's rows hold them.
std::vector<NamedLook> defaultLooks() {
  std::vector<NamedLook> looks;
  for (const auto& entry : defaultLookEntries()) {
    const LookComponentFields fields = makeDefaultLook(entry.name, entry.lookupTable, 0).lookComponentFields;
    looks.push_back({std::string(entry.name),
                     ResolvedLook{fields.formationType, fields.formations.value_or(EditFormations::defaultValue()),
                                  fields.graph.value_or(IntermediateGraph::defaultValue())}});
  }
  return looks;
}

std::optional<fs::path> sharedFixtures() {
  std::vector<fs::path> candidates;
  if (const char* shared = std::getenv("PELORA_SHARED_DIR")) candidates.emplace_back(fs::path(shared) / "fixtures");
  candidates.emplace_back(fs::path(PELORA_LOOK_SHEET_SHARED_DEFAULT) / "fixtures");
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (fs::is_directory(candidate, error)) return candidate;
  }
  return std::nullopt;
}

QImage tileOf(const Bitmap& pixels, int width) {
  QImage image(pixels.width(), pixels.height(), QImage::Format_RGB888);
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* in = reinterpret_cast<const float*>(pixels.view().row(y));
    uchar* out = image.scanLine(y);
    for (int x = 0; x < pixels.width(); ++x)
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uchar>(std::lround(std::clamp(in[4 * x + c], 0.0f, 1.0f) * 255));
  }
  return image.scaledToWidth(width, Qt::SmoothTransformation);
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelora-look-sheet-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

int run(const fs::path& sheet) {
  const TemporaryFolder scratch;
  std::vector<Photo> photos;
  if (const auto fixtures = sharedFixtures()) {
    for (const auto& [title, name] : {std::pair{"Canon DNG (fixtures)", "exiftool/DNG.dng"},
                                      std::pair{"Canon JPEG (fixtures)", "exifr/IMG_5910.jpg"}})
      if (fs::exists(*fixtures / name)) photos.push_back({title, *fixtures / name});
  } else {
    std::fprintf(stderr, "The shared fixtures folder was not found: generated scenes only.\n");
  }
  std::vector<Photo> generated;
  for (const std::string& name : testing::lookSceneNames()) {
    const fs::path file = scratch.path() / (name + ".dng");
    testing::writeLookSceneDNG(file, name);
    generated.push_back({name + " (generated)", file, testing::kLookSceneExposure});
  }
  const fs::path chart = scratch.path() / "Chart.dng";
  testing::writeColourChartDNG(chart, {.patch = 120, .gap = 20});
  generated.insert(generated.begin() + 1, {"Colour chart (generated)", chart, 0});
  const testing::LookRenderer renderer;
  // A fixture the engine cannot render (the fixtures' RAW files are cut
  // down to their metadata) gives way to a generated scene.
  std::erase_if(photos, [&](const Photo& photo) {
    try {
      renderer.render(photo.file, std::nullopt, photo.exposure);
      return false;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Leaving out %s: %s\n", photo.title.c_str(), error.what());
      return true;
    }
  });
  for (std::size_t i = 0; photos.size() < 4 && i < generated.size(); ++i) photos.push_back(generated[i]);

  const std::vector<NamedLook> looks = defaultLooks();
  constexpr int kColumns = 7, kTile = 300, kLabel = 26, kGap = 8, kHeader = 34;
  struct Band {
    std::string title;
    std::vector<QImage> tiles;
  };
  std::vector<Band> bands;
  for (const Photo& photo : photos) {
    Band band{photo.title, {}};
    std::fprintf(stderr, "Rendering the looks on %s\n", photo.title.c_str());
    for (const NamedLook& look : looks) {
      band.tiles.push_back(tileOf(renderer.render(photo.file, look.look, photo.exposure), kTile));
    }
    bands.push_back(std::move(band));
  }

  int height = kGap;
  for (const Band& band : bands) {
    const int tileHeight = band.tiles.front().height();
    const int rows = (static_cast<int>(band.tiles.size()) + kColumns - 1) / kColumns;
    height += kHeader + rows * (tileHeight + kLabel + kGap);
  }
  const int width = kGap + kColumns * (kTile + kGap);
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(28, 28, 30));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = painter.font();
  font.setPixelSize(15);
  QFont headerFont = font;
  headerFont.setPixelSize(18);
  headerFont.setBold(true);
  int y = kGap;
  for (const Band& band : bands) {
    painter.setFont(headerFont);
    painter.setPen(QColor(235, 235, 235));
    painter.drawText(QRect(kGap, y, width - 2 * kGap, kHeader), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(band.title));
    y += kHeader;
    painter.setFont(font);
    const int tileHeight = band.tiles.front().height();
    for (std::size_t i = 0; i < band.tiles.size(); ++i) {
      const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
      const int x = kGap + column * (kTile + kGap), top = y + row * (tileHeight + kLabel + kGap);
      painter.drawImage(x, top, band.tiles[i]);
      painter.setPen(QColor(220, 220, 220));
      const std::string label = looks[i].name + (i < 9 ? "  (Ctrl+" + std::to_string(i + 1) + ")" : "");
      painter.drawText(QRect(x, top + tileHeight, kTile, kLabel), Qt::AlignCenter, QString::fromStdString(label));
    }
    y += ((static_cast<int>(band.tiles.size()) + kColumns - 1) / kColumns) * (tileHeight + kLabel + kGap);
  }
  painter.end();
  if (!image.save(QString::fromStdString(sheet.string()), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", sheet.c_str());
    return 1;
  }
  std::fprintf(stderr, "Wrote %s (%d looks on %zu photos).\n", sheet.c_str(), static_cast<int>(looks.size()),
               photos.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <sheet.png>\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  try {
    return run(fs::absolute(argv[1]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
