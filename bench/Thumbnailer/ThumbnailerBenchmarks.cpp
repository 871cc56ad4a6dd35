// A file manager asks for one thumbnail per process: 20 runs of
// `pelora-thumbnailer -s 256` on a package whose cover is a 2048 × 1365 JPEG,
// against 20 runs of GDK's own thumbnailer on the same JPEG, the program a
// desktop runs for a plain JPEG. Reported: seconds per run and the ratio.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport/Iterations.h"

namespace fs = std::filesystem;

namespace {

constexpr int runsPerIteration = 20;

// Forks and waits, so one run ends before the next starts. True needs a normal exit with 0: death
// by signal counts as failure, as does the 127 of a failed exec. The child leaves by `_exit`,
// which skips static destructors; a plain exit could remove the fixture's folder under the parent.
bool runQuietly(const std::vector<std::string>& arguments) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Fixture {
  // Initialised in declaration order: `package` is built from `folder` and `cover` from `package`.
  // The pid keeps simultaneous runs apart.
  fs::path folder = fs::temp_directory_path() / ("pelora-thumbnailer-bench-" + std::to_string(::getpid()));
  fs::path package = folder / "Trip.peloraproject";
  fs::path cover = package / "Project.jpg";

  Fixture() {
    fs::create_directories(package);
    QImage image(2048, 1365, QImage::Format_RGB32);
    QPainter painter(&image);
    // 91 bands of 15 rows (91 × 15 = 1365); the hue starts over every 24 bands, at y = 360.
    for (int y = 0; y < image.height(); y += 15) {
      painter.fillRect(0, y, image.width(), 15, QColor::fromHsv(y % 360, 200, 220));
    }
    painter.end();
    image.save(QString::fromStdString(cover.string()), "JPEG", 90);
  }
  ~Fixture() { fs::remove_all(folder); }
};

// Made on first use, which both benchmarks reach before their timed loop, and removed at exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Mean seconds of one iteration, thus of 20 runs; stays 0 when GDK's program is absent, and then
// no ratio is printed.
double anchorSeconds = 0;
const char* gdkThumbnailer = "/usr/bin/gdk-pixbuf-thumbnailer";

void BM_GDKThumbnailer(benchmark::State& state) {
  if (!fs::exists(gdkThumbnailer)) {
    state.SkipWithError("gdk-pixbuf-thumbnailer is not installed (libgdk-pixbuf2.0-bin)");
    return;
  }
  const auto out = (fixture().folder / "gdk.png").string();
  const std::vector<std::string> call = {gdkThumbnailer, "-s", "256", fixture().cover.string(), out};
  anchorSeconds = pelora::bench::secondsPerIteration(state, [&] {
    for (int i = 0; i < runsPerIteration; ++i) benchmark::DoNotOptimize(runQuietly(call));
  });
}

void BM_PeloraThumbnailer(benchmark::State& state) {
  const auto out = (fixture().folder / "pelora.png").string();
  const std::vector<std::string> call = {PELORA_THUMBNAILER, "-s", "256", fixture().package.string(), out};
  const double seconds = pelora::bench::secondsPerIteration(state, [&] {
    for (int i = 0; i < runsPerIteration; ++i) {
      if (!runQuietly(call)) state.SkipWithError("pelora-thumbnailer failed");
    }
  });
  // Both figures cover 20 runs, so the count cancels out: 3 s against 2 s prints 1.5.
  pelora::bench::reportRatio(state, seconds, anchorSeconds, "xGDK");
}

}  // namespace

// Registered first so that the anchor is measured before the ratio needs it. Real time is used
// because the work happens in child processes, outside this process's CPU time.
BENCHMARK(BM_GDKThumbnailer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeloraThumbnailer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
