// The picker photo grid offscreen at 1100 × 800 with 5 columns:
// (i) 400 scroll frames, each 1/8 of the viewport further, through 20,000
// photos whose thumbnails are cached, median and 99th percentile of a frame
// (the scroll's cell bookkeeping and the paint), against (a) painting the
// same visible thumbnails with a bare QPainter into an image of that size;
// (ii) the first screen of thumbnails of 200 generated 4000 × 3000 JPEGs,
// from handing the grid its photos until every cell on screen shows its
// thumbnail, against (b) `djpeg -scale 1/8` of the same on-screen files, 4
// processes at once. Each prints its times and its ratio to its anchor.
// Goals: median (i) ≤ 1.5 × (a), (ii) ≤ 1.5 × (b).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport/Timing.h"
#include "CatalogPickerViews/PhotoGrid.h"
#include "Logging/Logger.h"
#include "PickerGridFixture/PickerGridFixture.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1100, kHeight = 800;

QApplication& application() {
  static int argc = 1;
  static char name[] = "PickerGridBenchmarks";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5));
  return values[index];
}

// Runs the event loop until `done` holds; false after 120 s.
template <class F>
bool pumpUntil(F done) {
  const auto limit = Clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (Clock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::yield();
  }
  return true;
}

void BM_ScrollFramesWithCachedThumbnails(benchmark::State& state) {
  application();
  // 200 distinct thumbnails of 512 × 384 (about 150 MB), shared by the
  // 20,000 photos in turn, so all stay within the cache.
  constexpr int distinct = 200;
  std::vector<QImage> images;
  for (int i = 0; i < distinct; ++i) {
    QImage image(512, 384, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv(i * 7 % 360, 120, 200));
    images.push_back(image);
  }
  auto thumbnails = std::make_shared<PhotoGridThumbnails>([&images](const URL& url) {
    return images[std::stoi(url.lastPathComponent()) % distinct];
  });
  std::vector<PhotoGridEntry> entries;
  for (int i = 0; i < 20000; ++i)
    entries.push_back({std::to_string(i), URL::fileURL("/Photos/" + std::to_string(i % distinct)), true, ""});
  for (int i = 0; i < distinct; ++i) thumbnails->thumbnail(URL::fileURL("/Photos/" + std::to_string(i)));

  PhotoGrid grid(nullptr, thumbnails);
  grid.resize(kWidth, kHeight);
  grid.update(entries, {"3", "4"}, {5, false});
  grid.show();
  QCoreApplication::processEvents();
  QImage frame(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  QImage anchorFrame = frame;
  QScrollBar* bar = grid.verticalScrollBar();
  const int step = grid.viewport()->height() / 8;

  std::vector<double> frames, anchors;
  for (auto _ : state) {
    frames.clear();
    anchors.clear();
    bar->setValue(0);
    for (int i = 0; i < 400; ++i) {
      const int next = bar->value() + step > bar->maximum() ? 0 : bar->value() + step;
      frames.push_back(bench::timed([&] {
        bar->setValue(next);
        frame.fill(Qt::transparent);
        grid.viewport()->render(&frame);
      }));
      // The anchor: the same visible thumbnails drawn into their rectangles.
      std::vector<std::pair<QRectF, const QImage*>> visible;
      for (int index = 0; index < int(entries.size()); ++index) {
        const QRectF rect = grid.itemRect(index);
        if (rect.bottom() < 0) continue;
        if (rect.top() > kHeight) break;
        visible.emplace_back(rect, &images[index % distinct]);
      }
      anchors.push_back(bench::timed([&] {
        anchorFrame.fill(Qt::transparent);
        QPainter painter(&anchorFrame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const auto& [rect, image] : visible) painter.drawImage(rect, *image);
      }));
    }
  }
  const double median = percentile(frames, 0.5), p99 = percentile(frames, 0.99);
  const double anchorMedian = percentile(anchors, 0.5), anchorP99 = percentile(anchors, 0.99);
  state.counters["median_ms"] = median * 1e3;
  state.counters["p99_ms"] = p99 * 1e3;
  state.counters["anchorMedian_ms"] = anchorMedian * 1e3;
  state.counters["anchorP99_ms"] = anchorP99 * 1e3;
  state.counters["ratioMedian"] = median / anchorMedian;
  state.counters["ratioP99"] = p99 / anchorP99;
}
BENCHMARK(BM_ScrollFramesWithCachedThumbnails)->Iterations(1)->Unit(benchmark::kMillisecond);

struct GeneratedPhotos {
  fs::path folder = fs::temp_directory_path() / ("pelora-picker-grid-bench-" + std::to_string(::getpid()));
  std::vector<fs::path> files;
  GeneratedPhotos() { files = testing::writePhotoLikeJPEGs(folder, 200, 4000, 3000); }
  ~GeneratedPhotos() { fs::remove_all(folder); }
};

const GeneratedPhotos& generatedPhotos() {
  static const GeneratedPhotos photos;
  return photos;
}

void BM_FirstScreenOfThumbnails(benchmark::State& state) {
  application();
  setMinimumLogLevel(LogLevel::error);
  const auto& photos = generatedPhotos();
  std::vector<PhotoGridEntry> entries;
  for (const auto& file : photos.files) entries.push_back({file.filename().string(), URL::fileURL(file.string()), true, ""});

  std::vector<int> onScreen;
  std::vector<double> grids, anchors;
  for (auto _ : state) {
    PhotoGrid grid(nullptr, std::make_shared<PhotoGridThumbnails>());
    grid.resize(kWidth, kHeight);
    grid.show();
    QCoreApplication::processEvents();
    onScreen.clear();
    for (int index = 0; index < int(entries.size()); ++index)
      if (grid.itemRect(index).intersects(QRectF(grid.viewport()->rect()))) onScreen.push_back(index);
    const double seconds = bench::timed([&] {
      grid.update(entries, {}, {5, false});
      const bool done = pumpUntil([&] {
        for (int index : onScreen)
          if (!grid.cell(index) || !grid.cell(index)->thumbnail()) return false;
        return true;
      });
      if (!done) throw std::runtime_error("the first screen of thumbnails never arrived");
    });
    grids.push_back(seconds);

    // The anchor: djpeg at 1/8 scale of the same files, 4 at once.
    const fs::path list = photos.folder / "on-screen.txt";
    {
      std::ofstream out(list);
      for (int index : onScreen) out << photos.files[index].string() << '\n';
    }
    const std::string command = "xargs -P 4 -I{} djpeg -scale 1/8 -outfile /dev/null {} < '" + list.string() + "'";
    anchors.push_back(bench::timed([&] {
      if (std::system(command.c_str()) != 0) throw std::runtime_error("djpeg failed (libjpeg-turbo-progs)");
    }));
  }
  const double grid = percentile(grids, 0.5), anchor = percentile(anchors, 0.5);
  state.counters["onScreen"] = double(onScreen.size());
  state.counters["grid_ms"] = grid * 1e3;
  state.counters["djpeg_ms"] = anchor * 1e3;
  state.counters["ratio"] = grid / anchor;
}
BENCHMARK(BM_FirstScreenOfThumbnails)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
