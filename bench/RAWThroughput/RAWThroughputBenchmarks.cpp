// RAW throughput one photo at a time, as an import or an export of thousands
// of files meets it. Per file, in one run, five interleaved rounds of:
//   process     the one-shot export (rendering information, decode, default
//               render, 16-bit RGB TIFF) in a child process of its own;
//   in process  the same path in this process, after one untimed run that
//               makes what a process makes once;
//   dcraw_emu   LibRaw's own development, `dcraw_emu -T -6 -W`, to a 16-bit
//               TIFF of the same file;
//   darktable-cli and rawtherapee-cli (large file only, where installed):
//               the two developers a photographer would otherwise run, each
//               to a 16-bit TIFF with its default development, its settings
//               in folders of the benchmark's own;
//   floor       reading the file and writing the TIFF's bytes to the same
//               folder, the physical least of the job.
// Each prints its best and its median round; the goals use the best, the
// round a shared machine disturbed least. Files: a 6000 × 4000 and a
// 1200 × 800 Bayer DNG of the project's writer. Goals on eight cores: the
// large file in process at most 3 × the floor and 0.35 × dcraw_emu, as a
// process (the first photo of a process) at most 1/8 of darktable-cli, 1/6
// of rawtherapee-cli and 0.5 × dcraw_emu, and within 1.5 × the later photos
// (in process); the small file as a process at most dcraw_emu's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PreviewFixtureGenerator/DNGWriter.h"
#include "RAWThroughput/OneShotExport.h"

extern char** environ;

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

fs::path fixture(const char* name, int width, int height) {
  const fs::path file = fs::path(PELORA_BENCH_CACHE) / name;
  return testing::cachedDNG(file, testing::colourWavesDNG(width, height));
}

std::string findProgram(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string paths = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= paths.size()) {
    const std::size_t end = paths.find(':', start);
    const fs::path candidate = fs::path(paths.substr(start, end - start)) / name;
    if (fs::exists(candidate)) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// Runs the program with its output thrown away (and HOME set to `home`
// when given); the seconds it took, or a negative value when it failed.
double runTimed(const std::vector<std::string>& arguments, const std::string& home = {}) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable)
    if (home.empty() || !std::string_view(*variable).starts_with("HOME=")) variables.emplace_back(*variable);
  if (!home.empty()) variables.push_back("HOME=" + home);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double seconds = secondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Reads the file and writes `bytes` bytes to a new file, through one buffer.
double floorSeconds(const fs::path& input, const fs::path& output, std::size_t bytes) {
  static std::vector<char> buffer(std::size_t{4} << 20, 1);
  fs::remove(output);
  const auto start = Clock::now();
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  while (::read(in, buffer.data(), buffer.size()) > 0) {
  }
  ::close(in);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  for (std::size_t written = 0; written < bytes;) {
    const ssize_t n = ::write(out, buffer.data(), std::min(buffer.size(), bytes - written));
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(out);
  return secondsSince(start);
}

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Rounds {
  std::vector<double> seconds;
  void add(double s) {
    if (s >= 0) seconds.push_back(s);
  }
  double best() const { return seconds.empty() ? NAN : *std::min_element(seconds.begin(), seconds.end()); }
  double median() const {
    if (seconds.empty()) return NAN;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

void measure(benchmark::State& state, const char* name, int width, int height, bool largeGoals) {
  const std::string dcrawEmu = findProgram("dcraw_emu");
  if (dcrawEmu.empty()) {
    state.SkipWithError("dcraw_emu not found: install libraw-bin (scripts/setup) to compare against LibRaw");
    return;
  }
  const fs::path raw = fixture(name, width, height);
  const fs::path folder = raw.parent_path();
  const fs::path ours = folder / (raw.stem().string() + ".pelora.tif");
  const fs::path theirs = raw.string() + ".tiff";  // where dcraw_emu writes
  const fs::path floorFile = folder / (raw.stem().string() + ".floor.tif");
  const std::size_t tiffBytes = static_cast<std::size_t>(width) * height * 3 * sizeof(std::uint16_t);
  const std::string loadBefore = loadAverage();

  // The developers a photographer would otherwise run, for the large file:
  // their settings (and darktable's library, in memory) kept to folders of
  // their own, made anew for each run.
  const std::string darktable = largeGoals ? findProgram("darktable-cli") : std::string();
  const std::string rawtherapee = largeGoals ? findProgram("rawtherapee-cli") : std::string();
  const fs::path developers = folder / (raw.stem().string() + ".developers");
  const fs::path darktableTIFF = developers / "darktable.tif", rawtherapeeTIFF = developers / "rawtherapee.tif";
  const auto freshSettings = [&](const char* name) {
    const fs::path settings = developers / name;
    fs::remove_all(settings);
    fs::create_directories(settings);
    return settings.string();
  };

  bench::exportRAWToTIFF(raw, ours, bench::OneShotEdit::standard);  // made once per process
  constexpr int kRounds = 5;
  Rounds process, inProcess, dcraw, floor, darktableRounds, rawtherapeeRounds;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      fs::remove(ours);
      process.add(runTimed({PELORA_ONE_SHOT, raw.string(), ours.string()}));
      fs::remove(ours);
      const auto start = Clock::now();
      bench::exportRAWToTIFF(raw, ours, bench::OneShotEdit::standard);
      inProcess.add(secondsSince(start));
      fs::remove(theirs);
      dcraw.add(runTimed({dcrawEmu, "-T", "-6", "-W", raw.string()}));
      if (!darktable.empty()) {
        const std::string settings = freshSettings("darktable");
        fs::remove(darktableTIFF);
        darktableRounds.add(runTimed({darktable, raw.string(), darktableTIFF.string(), "--core", "--configdir",
                                      settings, "--library", ":memory:", "--conf",
                                      "plugins/imageio/format/tiff/bpp=16"},
                                     settings));
      }
      if (!rawtherapee.empty()) {
        const std::string settings = freshSettings("rawtherapee");
        fs::remove(rawtherapeeTIFF);
        rawtherapeeRounds.add(
            runTimed({rawtherapee, "-o", rawtherapeeTIFF.string(), "-t", "-b16", "-Y", "-c", raw.string()}, settings));
      }
      floor.add(floorSeconds(raw, floorFile, tiffBytes));
    }
    state.SetIterationTime(inProcess.best());
  }
  for (const auto& file : {ours, theirs, floorFile}) fs::remove(file);
  fs::remove_all(developers);
  if (process.seconds.size() != kRounds || dcraw.seconds.size() != kRounds) {
    state.SkipWithError("a child process failed");
    return;
  }
  cpu_set_t usable;
  CPU_ZERO(&usable);
  sched_getaffinity(0, sizeof usable, &usable);
  std::printf("%dx%d DNG -> 16-bit TIFF, %d of %u cores, load %s (after: %s)\n", width, height, CPU_COUNT(&usable),
              std::thread::hardware_concurrency(), loadBefore.c_str(), loadAverage().c_str());
  std::printf("  process    best %.3fs median %.3fs\n", process.best(), process.median());
  std::printf("  in process best %.3fs median %.3fs\n", inProcess.best(), inProcess.median());
  std::printf("  dcraw_emu  best %.3fs median %.3fs\n", dcraw.best(), dcraw.median());
  const auto printDeveloper = [](const char* name, const std::string& program, const Rounds& rounds) {
    if (program.empty()) {
      std::printf("  %-10s not installed (Debian package %s)\n", name,
                  std::string(name).starts_with("dark") ? "darktable" : "rawtherapee");
    } else if (rounds.seconds.size() != kRounds) {
      std::printf("  %-10s failed in %zu of %d rounds\n", name, kRounds - rounds.seconds.size(), kRounds);
    } else {
      std::printf("  %-10s best %.3fs median %.3fs\n", name, rounds.best(), rounds.median());
    }
  };
  if (largeGoals) {
    printDeveloper("darktable", darktable, darktableRounds);
    printDeveloper("rawthera.", rawtherapee, rawtherapeeRounds);
  }
  std::printf("  floor      best %.3fs median %.3fs\n", floor.best(), floor.median());
  const double inFloor = inProcess.best() / floor.best(), inDcraw = inProcess.best() / dcraw.best();
  const double processDcraw = process.best() / dcraw.best();
  if (largeGoals) {
    std::printf("  in process / floor %.2f (goal <= 3), in process / dcraw_emu %.2f (goal <= 0.35), "
                "process / dcraw_emu %.2f (goal <= 0.5)\n",
                inFloor, inDcraw, processDcraw);
    std::printf("  process / darktable-cli %.3f (goal <= 0.125), process / rawtherapee-cli %.3f (goal <= 0.167), "
                "process / in process %.2f (the first photo against the later ones, goal <= 1.5)\n",
                process.best() / darktableRounds.best(), process.best() / rawtherapeeRounds.best(),
                process.best() / inProcess.best());
    state.counters["darktable_s"] = darktableRounds.best();
    state.counters["rawtherapee_s"] = rawtherapeeRounds.best();
    state.counters["process_xDarktable"] = process.best() / darktableRounds.best();
    state.counters["process_xRawtherapee"] = process.best() / rawtherapeeRounds.best();
    state.counters["process_xInProcess"] = process.best() / inProcess.best();
  } else {
    std::printf("  process / dcraw_emu %.2f (goal <= 1), in process / dcraw_emu %.2f, in process / floor %.2f\n",
                processDcraw, inDcraw, inFloor);
  }
  state.counters["process_s"] = process.best();
  state.counters["inProcess_s"] = inProcess.best();
  state.counters["dcraw_emu_s"] = dcraw.best();
  state.counters["floor_s"] = floor.best();
  state.counters["inProcess_xFloor"] = inFloor;
  state.counters["inProcess_xDcraw"] = inDcraw;
  state.counters["process_xDcraw"] = processDcraw;
}

void BM_RAWThroughput24MP(benchmark::State& state) { measure(state, "RAWThroughput24MP.dng", 6000, 4000, true); }
BENCHMARK(BM_RAWThroughput24MP)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RAWThroughputSmall(benchmark::State& state) { measure(state, "RAWThroughputSmall.dng", 1200, 800, false); }
BENCHMARK(BM_RAWThroughputSmall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
