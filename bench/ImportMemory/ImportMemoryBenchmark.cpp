// What the process keeps of memory after each of five card imports in a row,
// hosted as the application hosts the import engine: one project, its engine
// running from the first import to the last (live metadata reader, live
// render service writing its disk proxies with the memory budget's cache
// limits, this machine's default decode total plus 2 processing slots), each
// card a folder of its own handed to it as one `files` batch.
//
// Each run is a process of its own, started for it: 0, the allocator set up
// as the application's `main` does before anything else; 1, a host that sets
// nothing up, as a tool or a test that hosts the engine. glibc's defaults
// are not what the second runs with: the engine sets the allocator up itself
// when it is loaded (ImageEngine/ProcessMemory.h), before the host's `main`,
// and a setting made then cannot be taken back, so both runs have the same
// set-up and differ only as two runs of one process do.
//
// Printed for each import i: the resident memory 10 s after its last item
// was processed (after_MB_i), and the process's resident memory before the
// first import (start_MB, the anchor). Goals: every after-figure at most
// 300 MB above the start (after_above_start_MB_goal_300, the largest), and
// the fifth at most 10 % above the first (after_5_over_1_goal_1.1). Of the
// resident memory, the pages of the program's files (its libraries) come and
// go with what the rest of the machine asks of the page cache, up to 20 MB
// from one run to the next on a busy machine: the anonymous memory alone,
// what the process holds itself, is printed too (anonymous_MB_i,
// anonymous_5_over_1).
// Beside them, where the resident memory lies after the first and after the
// fifth (_1, _5), read from /proc/self/smaps: the anonymous mappings of malloc's main heap and of its
// other arenas, the engine's pixel blocks (in use and kept for reuse), the
// rest of the anonymous memory, and file-backed pages; and malloc's own
// account of bytes in use and free bytes it holds; and the time of the
// first and the fifth import.
//
// PELORA_IMPORT_MEMORY_PHOTOS (default 100) sets the photos of a card, half
// DNGs of 3000 × 2000 photosites and half JPEGs of 3000 × 2000 pixels (a
// small-JPEG card has as many 320 × 240 JPEGs). The generated folders are
// shared with the import engine benchmark and written when missing; each
// card is a copy of them in a scratch folder beside them (some 600 MB a card
// while the run lasts).
// PELORA_IMPORT_MEMORY_LOG keeps the runs' log on their standard error.
//
// LargePhoto: the peak of the resident memory (VmHWM) of a process that
// imports one large JPEG (about 60 and 144 MP of a photo's detail and
// noise) into a fresh project, as above, until its item is processed, over
// the peak of a process that reads the same photo and renders it whole, once,
// into the 10-bit bitmap the proxies are coded from (the anchor, measured in
// the same run): peak_over_read_and_render_goal_1.5. What lies between is the
// import's own: its proxies' renders and their coding, its metadata read.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport/CommitWait.h"
#include "BenchSupport/LiveImport.h"
#include "BenchSupport/ProcessStatus.h"
#include "BenchSupport/Shell.h"
#include "BenchSupport/Sitting.h"
#include "CacheBudgetClient/CacheBudgets.h"
#include "CacheBudgetClient/CacheBudgetsObserver.h"
#include "Database/Database.h"
#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/ProcessMemory.h"
#include "ImportClient/ImportClient.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "Logging/Logger.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainRenderingProxyClient/ProxyFileCoding.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr double MB = 1e6;
constexpr int kImports = 5;
constexpr std::int64_t kSlotsAboveDecodes = 2;  // as a project window runs its engine
constexpr auto kSettle = std::chrono::seconds(10);
constexpr const char* kRunVariable = "PELORA_IMPORT_MEMORY_RUN";
constexpr const char* kPhotoRunVariable = "PELORA_IMPORT_MEMORY_PHOTO_RUN";

int photos() {
  const char* text = std::getenv("PELORA_IMPORT_MEMORY_PHOTOS");
  return text ? std::max(2, std::atoi(text)) : 100;
}

enum Layout : int { card = 0, smallJPEGs = 1 };
enum Allocator : int { asTheApplication = 0, nothingSetUp = 1 };

testing::ImportFolderLayout layout(Layout kind) {
  const int count = photos();
  if (kind == card)
    return {.dngs = count / 2, .jpegs = count - count / 2, .folders = 4, .dngWidth = 3000, .dngHeight = 2000,
            .jpegWidth = 3000, .jpegHeight = 2000};
  return {.dngs = 0, .jpegs = count, .folders = 4, .jpegWidth = 320, .jpegHeight = 240};
}

// The generated folder (named as the import engine benchmark names it).
fs::path corpusFolder(const testing::ImportFolderLayout& shape) {
  return fs::path(PELORA_BENCH_CACHE) / ("import-corpus-" + std::to_string(shape.dngs) + "-" +
                                         std::to_string(shape.jpegs) + "-" + std::to_string(shape.folders) + "-" +
                                         std::to_string(shape.jpegWidth));
}

// Written once, by the benchmark's own process before it starts a run.
fs::path corpus(const testing::ImportFolderLayout& shape) {
  const fs::path root = corpusFolder(shape);
  const fs::path done = root / ".complete";
  if (fs::exists(done)) return root;
  fs::remove_all(root);
  testing::writeImportFolder(root, shape);
  std::ofstream(done) << "written\n";
  return root;
}

// Beside the generated folders, in the build tree.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::string pattern = (fs::path(PELORA_BENCH_CACHE) / "import-memory-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    // A removal that meets a file still being closed stops there: again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::error_code error;
      fs::remove_all(path, error);
      if (!error && !fs::exists(path)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

double residentMB() { return bench::statusField("VmRSS") * 1024 / MB; }
double anonymousMB() { return bench::statusField("RssAnon") * 1024 / MB; }

// Where the resident memory lies, from /proc/self/smaps. glibc makes the
// heaps of its arenas other than the main one as reservations of 64 MiB
// aligned to 64 MiB, readable and writable from their start as far as they
// are in use, the rest inaccessible: an anonymous mapping that starts on such
// a boundary and ends on one, or where an inaccessible mapping takes over up
// to one, is an arena's heap. A trim gives back the free pages inside an
// arena's heaps but not the free end of a heap other than the main one,
// which stays resident up to the trim threshold (4 MiB, ProcessMemory.h):
// how much of it each arena holds when the figure is read makes most of the
// difference between two runs.
struct Residence {
  double mainHeapMB = 0, arenasMB = 0, otherAnonymousMB = 0, filesMB = 0;
  double pixelInUseMB = 0, pixelKeptMB = 0;  // within otherAnonymousMB
  double mallocInUseMB = 0, mallocFreeHeldMB = 0;
};

Residence residence() {
  constexpr std::uintptr_t kArenaHeap = std::uintptr_t{64} << 20;
  struct Mapping {
    std::uintptr_t start = 0, end = 0;
    std::string permissions, name;
    std::int64_t residentBytes = 0;
  };
  std::vector<Mapping> mappings;
  std::ifstream smaps("/proc/self/smaps");
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("Rss:", 0) == 0 && !mappings.empty()) {
      mappings.back().residentBytes = std::strtoll(line.c_str() + 4, nullptr, 10) * 1024;
      continue;
    }
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash == std::string::npos || space == std::string::npos || dash > space ||
        line.find_first_not_of("0123456789abcdef") != dash)
      continue;
    Mapping mapping;
    mapping.start = std::stoull(line.substr(0, dash), nullptr, 16);
    mapping.end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
    std::istringstream fields(line.substr(space + 1));
    std::string offset, device, inode;
    fields >> mapping.permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, mapping.name);
    mappings.push_back(std::move(mapping));
  }
  Residence where;
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    const Mapping& m = mappings[i];
    const double mb = m.residentBytes / MB;
    if (m.name == "[heap]") {
      where.mainHeapMB += mb;
    } else if (!m.name.empty() && m.name.front() == '/') {
      where.filesMB += mb;
    } else if (m.name.empty()) {
      const bool alignedStart = m.start % kArenaHeap == 0;
      const bool reservationEnds =
          m.end % kArenaHeap == 0 || (i + 1 < mappings.size() && mappings[i + 1].start == m.end &&
                                      mappings[i + 1].permissions.rfind("---", 0) == 0 &&
                                      mappings[i + 1].end % kArenaHeap == 0);
      (alignedStart && reservationEnds ? where.arenasMB : where.otherAnonymousMB) += mb;
    }
  }
  const PixelMemory::Statistics pixels = PixelMemory::statistics();
  where.pixelInUseMB = pixels.inUseBytes / MB;
  where.pixelKeptMB = pixels.keptBytes / MB;
  const struct mallinfo2 info = ::mallinfo2();
  where.mallocInUseMB = static_cast<double>(info.uordblks + info.hblkhd) / MB;
  where.mallocFreeHeldMB = static_cast<double>(info.fordblks) / MB;
  return where;
}

// ------------------------------------------------------------------ one run

// The project database of a run in `scratch`, project 1 in it.
Database benchProject(const fs::path& scratch) {
  auto database = Database::openPool((scratch / "project.peloradb").string(), projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  database.write([&](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')"); });
  return database;
}

// The split the cache-budget observer gives the render service's tiers.
void setBudgetLimits(const bench::LiveImportDependencies& engine, std::int64_t budget) {
  const std::int64_t quarter = budget / 4;
  engine.renderer().setCacheLimits({.working1k = quarter, .larger = budget - 2 * quarter});
}


// Five cards, one after another, into one project; figures as `name=value`
// lines on `out`.
void importFiveCards(Layout kind, std::FILE* out) {
  setMinimumLogLevel(LogLevel::error);
  registerNativeDomainLiveValues();
  const auto shape = layout(kind);
  const fs::path generated = corpus(shape);
  const std::int64_t physical = systemPhysicalMemoryBytes();
  const std::int64_t budget = MemoryCacheBudgeter{physical}.budget(std::nullopt).currentValue;
  const std::int64_t decodes = ConcurrencyBudgeter{physical}.budget(std::nullopt).currentValue;
  const std::int64_t perCard = shape.dngs + shape.jpegs;

  ScratchFolder scratch;
  fs::create_directories(scratch.path / "proxies");
  {
    auto database = benchProject(scratch.path);
    const bench::LiveImportDependencies engine(scratch.path / "proxies", decodes);
    setBudgetLimits(engine, budget);
    const ImportClient client =
        ImportClient::forProject(database, 1, std::numeric_limits<std::int64_t>::max(), kSlotsAboveDecodes);

    std::fprintf(out, "start_MB=%f\nbudget_MB=%f\nphotos=%" PRId64 "\n", residentMB(), budget / MB, perCard);
    auto events = engine.run(client);
    for (int i = 1; i <= kImports; ++i) {
      // A card of its own, files of their own (the program knows a file by
      // its device and inode): nothing the program read of one (the
      // metadata reader's answers, the proxies) serves the next.
      const fs::path folder = scratch.path / ("card" + std::to_string(i));
      bench::run("cp -r " + bench::shellQuoted(generated) + " " + bench::shellQuoted(folder));
      fs::remove(folder / ".complete");
      const auto start = std::chrono::steady_clock::now();
      bench::insertFolderBatch(database, folder);
      while (auto event = events.next())
        if (std::holds_alternative<ImportEvent::Finished>(event->value)) break;
      // The batch has ended: every item it added is waited for.
      bench::waitFor(database, [](Connection& c) {
        return c.fetchOne<std::int64_t>(
                       "SELECT count(*) FROM importItems WHERE status IN ('notStarted', 'processing')")
                   .value_or(1) == 0;
      });
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const std::int64_t processed = database.read([](Connection& c) {
        return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0);
      });
      std::this_thread::sleep_for(kSettle);  // the engine stays up, as while the project is open
      std::fprintf(out, "after_MB_%d=%f\nanonymous_MB_%d=%f\nimport_s_%d=%f\nprocessed_%d=%" PRId64 "\n", i,
                   residentMB(), i, anonymousMB(), i, seconds, i, processed - (i - 1) * perCard);
      const Residence where = residence();
      std::fprintf(out,
                   "main_heap_MB_%d=%f\narenas_MB_%d=%f\nother_anonymous_MB_%d=%f\npixel_in_use_MB_%d=%f\n"
                   "pixel_kept_MB_%d=%f\nfiles_MB_%d=%f\nmalloc_in_use_MB_%d=%f\nmalloc_free_held_MB_%d=%f\n",
                   i, where.mainHeapMB, i, where.arenasMB, i, where.otherAnonymousMB, i, where.pixelInUseMB, i,
                   where.pixelKeptMB, i, where.filesMB, i, where.mallocInUseMB, i, where.mallocFreeHeldMB);
      std::fflush(out);
    }
    events.cancel();
    while (events.next()) {
    }
  }
  std::fflush(out);
}

// ------------------------------------------------------------------ one large photo

double peakMB() { return bench::statusField("VmHWM") * 1024 / MB; }

// The largest pixel memory in use (the engine's pixel blocks: decodes,
// bitmaps) and the largest heap in use (malloc's account) while it runs,
// read every 5 ms: where the peak lies.
class PeakSampler {
 public:
  PeakSampler()
      : thread_([this] {
          while (!stop_.load()) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~PeakSampler() { finish(); }
  void finish() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    sample();
  }
  double pixelMB() const { return pixel_ / MB; }
  double heapMB() const { return heap_ / MB; }
  // At the sample of the largest resident memory: its parts.
  std::string atLargest() const { return atLargest_; }

 private:
  void sample() {
    const PixelMemory::Statistics pixels = PixelMemory::statistics();
    pixel_ = std::max(pixel_, static_cast<double>(pixels.inUseBytes));
    const struct mallinfo2 info = ::mallinfo2();
    heap_ = std::max(heap_, static_cast<double>(info.uordblks + info.hblkhd));
    const double resident = residentMB();
    if (resident > resident_) {
      resident_ = resident;
      char text[512];
      std::snprintf(text, sizeof text,
                    "at_largest_anonymous_MB=%f\nat_largest_file_pages_MB=%f\n"
                    "at_largest_resident_MB=%f\nat_largest_pixel_in_use_MB=%f\nat_largest_pixel_kept_MB=%f\n"
                    "at_largest_heap_in_use_MB=%f\nat_largest_heap_free_held_MB=%f\n",
                    anonymousMB(), bench::statusField("RssFile") * 1024 / MB, resident, pixels.inUseBytes / MB, pixels.keptBytes / MB,
                    static_cast<double>(info.uordblks + info.hblkhd) / MB, static_cast<double>(info.fordblks) / MB);
      atLargest_ = text;
    }
  }
  std::atomic<bool> stop_{false};
  double pixel_ = 0, heap_ = 0, resident_ = 0;
  std::string atLargest_;
  std::thread thread_;
};

// A photo's worth of detail: soft gradients, edges of a few sizes and
// per-pixel noise of a camera at a middling ISO, so that the decoder and the
// proxies' encoder work as on a photo rather than on a flat field.
void photoScene(int x, int y, std::uint8_t rgb[3]) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const int noise = static_cast<int>(h % 21) - 10;
  const int bands = ((x / 97) ^ (y / 61)) & 1 ? 24 : 0;
  const int base[3] = {60 + (x / 40) % 120, 70 + (y / 30) % 110, 90 + ((x + y) / 50) % 100};
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(std::clamp(base[c] + bands + noise, 0, 255));
}

// Written once into the build tree, by the benchmark's own process.
fs::path largePhoto(int width, int height) {
  const fs::path folder = fs::path(PELORA_BENCH_CACHE) / ("import-memory-photo-" + std::to_string(width) + "x" +
                                                          std::to_string(height));
  const fs::path photo = folder / "IMG_0001.JPG";
  if (fs::exists(folder / ".complete")) return photo;
  fs::remove_all(folder);
  fs::create_directories(folder);
  testing::writeJPEG(photo, {.width = width,
                             .height = height,
                             .dateTimeOriginal = std::string("2026:03:01 10:00:00"),
                             .scene = photoScene,
                             .quality = 92});
  std::ofstream(folder / ".complete") << "written\n";
  return photo;
}

// The anchor: the photo read and rendered whole into a 10-bit bitmap, as
// its largest proxy is rendered before its coding.
void readAndRender(const fs::path& photo, std::FILE* out) {
  setMinimumLogLevel(LogLevel::error);
  std::fprintf(out, "start_MB=%f\n", residentMB());
  PeakSampler sampler;
  {
    const ImagePtr image = readImageFileOrThrow(photo);
    const BitmapRenderer renderer;
    const Bitmap bitmap = renderer.render(image, PixelFormat::rgb10);
    std::fprintf(out, "width=%d\nheight=%d\n", bitmap.width(), bitmap.height());
  }
  sampler.finish();
  std::fprintf(out, "peak_MB=%f\npixel_peak_MB=%f\nheap_peak_MB=%f\n", peakMB(), sampler.pixelMB(),
               sampler.heapMB());
}

// The import of the photo's folder into a fresh project, as for a card,
// until its item is processed.
void importPhoto(const fs::path& photo, std::FILE* out) {
  setMinimumLogLevel(LogLevel::error);
  registerNativeDomainLiveValues();
  const std::int64_t physical = systemPhysicalMemoryBytes();
  const std::int64_t budget = MemoryCacheBudgeter{physical}.budget(std::nullopt).currentValue;
  const std::int64_t decodes = ConcurrencyBudgeter{physical}.budget(std::nullopt).currentValue;
  ScratchFolder scratch;
  fs::create_directories(scratch.path / "proxies");
  const fs::path card = scratch.path / "card";
  fs::create_directories(card);
  fs::copy_file(photo, card / photo.filename());
  {
    auto database = benchProject(scratch.path);
    const bench::LiveImportDependencies engine(scratch.path / "proxies", decodes);
    setBudgetLimits(engine, budget);
    const ImportClient client =
        ImportClient::forProject(database, 1, std::numeric_limits<std::int64_t>::max(), kSlotsAboveDecodes);
    std::fprintf(out, "start_MB=%f\n", residentMB());
    PeakSampler sampler;
    auto events = engine.run(client);
    const auto start = std::chrono::steady_clock::now();
    bench::insertFolderBatch(database, card);
    while (auto event = events.next())
      if (std::holds_alternative<ImportEvent::Finished>(event->value)) break;
    bench::waitFor(database, [](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status IN ('notStarted', 'processing')")
                 .value_or(1) == 0;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int64_t processed = database.read([](Connection& c) {
      return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems WHERE status = 'processed'").value_or(0);
    });
    std::int64_t proxyBytes = 0;
    std::vector<fs::path> proxies;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path / "proxies"))
      if (entry.is_regular_file()) {
        proxyBytes += static_cast<std::int64_t>(entry.file_size());
        proxies.push_back(entry.path());
      }
    sampler.finish();
    std::fprintf(out,
                 "peak_MB=%f\npixel_peak_MB=%f\nheap_peak_MB=%f\nimport_s=%f\nprocessed=%" PRId64
                 "\nproxy_MB=%f\n",
                 peakMB(), sampler.pixelMB(), sampler.heapMB(), seconds, processed, proxyBytes / MB);
    std::fputs(sampler.atLargest().c_str(), out);
    // The largest proxy read back (after the peak was read): a whole picture of the photo's size.
    double largestWidth = 0, largestHeight = 0;
    for (const auto& proxy : proxies) {
      const Rect extent = readImageFileOrThrow(proxy)->extent();
      if (extent.width * extent.height > largestWidth * largestHeight) {
        largestWidth = extent.width;
        largestHeight = extent.height;
      }
    }
    std::fprintf(out, "largest_proxy_width=%f\nlargest_proxy_height=%f\n", largestWidth, largestHeight);
    events.cancel();
    while (events.next()) {
    }
  }
  std::fflush(out);
}

int runPhotoInThisProcess(const char* what) {
  const std::string text = what;
  const auto comma = text.find(',');
  if (comma == std::string::npos) return 2;
  const std::string step = text.substr(0, comma);
  const fs::path photo = text.substr(comma + 1);
  configureProcessAllocator();
  std::FILE* out = bench::figuresApartFromTheLog("PELORA_IMPORT_MEMORY_LOG");
  try {
    if (step == "import") {
      importPhoto(photo, out);
    } else {
      readAndRender(photo, out);
    }
  } catch (const std::exception& error) {
    std::fprintf(out, "error=%s\n", error.what());
    std::fflush(out);
    return 1;
  }
  std::fflush(out);
  return 0;
}

int runInThisProcess(const char* what) {
  int kind = 0, allocator = 0;
  if (std::sscanf(what, "%d,%d", &kind, &allocator) != 2) return 2;
  // As the application's `main` does before anything else.
  if (allocator == asTheApplication) configureProcessAllocator();
  std::FILE* out = bench::figuresApartFromTheLog("PELORA_IMPORT_MEMORY_LOG");
  try {
    importFiveCards(static_cast<Layout>(kind), out);
  } catch (const std::exception& error) {
    std::fprintf(out, "error=%s\n", error.what());
    std::fflush(out);
    return 1;
  }
  return 0;
}

// ------------------------------------------------------------------ the benchmark

// Starts this program again with `assignment` in its environment and reads
// the figures it prints.
std::map<std::string, std::string> figuresOfAChild(const std::string& assignment) {
  int pipe[2];
  if (::pipe(pipe) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe[0]);
  posix_spawn_file_actions_addclose(&actions, pipe[1]);
  auto environment = bench::environmentWith({assignment});
  std::vector<char*> env;
  for (auto& v : environment) env.push_back(v.data());
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (spawned != 0) {
    ::close(pipe[0]);
    throw std::runtime_error("the run could not be started");
  }
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = ::read(pipe[0], buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::map<std::string, std::string> figures;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (const auto equals = line.find('='); equals != std::string::npos)
      figures[line.substr(0, equals)] = line.substr(equals + 1);
  if (figures.count("error")) throw std::runtime_error("the run failed: " + figures["error"]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the run ended abnormally");
  return figures;
}

std::map<std::string, std::string> figuresOfARun(Layout kind, Allocator allocator) {
  return figuresOfAChild(std::string(kRunVariable) + "=" + std::to_string(kind) + "," + std::to_string(allocator));
}

void ImportMemory(benchmark::State& state) {
  const auto kind = static_cast<Layout>(state.range(0));
  const auto allocator = static_cast<Allocator>(state.range(1));
  corpus(layout(kind));  // written here, outside the measured process
  std::map<std::string, std::string> figures;
  for (auto _ : state) {
    try {
      figures = figuresOfARun(kind, allocator);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
    double seconds = 0;
    for (int i = 1; i <= kImports; ++i) seconds += std::stod(figures["import_s_" + std::to_string(i)]);
    state.SetIterationTime(seconds);
  }
  const auto figure = [&](const std::string& name) { return std::stod(figures.at(name)); };
  const double start = figure("start_MB");
  double largestAbove = 0;
  for (int i = 1; i <= kImports; ++i) {
    const std::string n = std::to_string(i);
    state.counters["after_MB_" + n] = figure("after_MB_" + n);
    state.counters["anonymous_MB_" + n] = figure("anonymous_MB_" + n);
    largestAbove = std::max(largestAbove, figure("after_MB_" + n) - start);
  }
  state.counters["import_s_1"] = figure("import_s_1");
  state.counters["import_s_5"] = figure("import_s_5");
  state.counters["photos"] = figure("photos");
  state.counters["processed_5"] = figure("processed_5");
  state.counters["anchor_start_MB"] = start;
  state.counters["budget_MB"] = figure("budget_MB");
  for (const char* name : {"main_heap_MB", "arenas_MB", "other_anonymous_MB", "pixel_in_use_MB", "pixel_kept_MB",
                           "files_MB", "malloc_in_use_MB", "malloc_free_held_MB"})
    for (const char* i : {"_1", "_5"}) state.counters[name + std::string(i)] = figure(name + std::string(i));
  // Goals: ≤ 300 and ≤ 1.1.
  state.counters["after_above_start_MB_goal_300"] = largestAbove;
  state.counters["after_5_over_1_goal_1.1"] = figure("after_MB_5") / figure("after_MB_1");
  state.counters["anonymous_5_over_1"] = figure("anonymous_MB_5") / figure("anonymous_MB_1");
}
BENCHMARK(ImportMemory)
    // layout 0: the card, 1: small JPEGs; allocator 0: set up as the application does, 1: nothing set up by the host
    ->ArgNames({"layout", "allocator"})
    ->ArgsProduct({{card, smallJPEGs}, {asTheApplication, nothingSetUp}})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

void LargePhoto(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  fs::path photo;
  try {
    photo = largePhoto(width, height);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  std::map<std::string, std::string> imported, anchor;
  for (auto _ : state) {
    try {
      anchor = figuresOfAChild(std::string(kPhotoRunVariable) + "=read," + photo.string());
      imported = figuresOfAChild(std::string(kPhotoRunVariable) + "=import," + photo.string());
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
    state.SetIterationTime(std::stod(imported.at("import_s")));
  }
  const double peak = std::stod(imported.at("peak_MB"));
  const double anchorPeak = std::stod(anchor.at("peak_MB"));
  state.counters["megapixels"] = width * static_cast<double>(height) / 1e6;
  state.counters["peak_MB"] = peak;
  state.counters["anchor_read_and_render_peak_MB"] = anchorPeak;
  state.counters["start_MB"] = std::stod(imported.at("start_MB"));
  state.counters["anchor_start_MB"] = std::stod(anchor.at("start_MB"));
  state.counters["processed"] = std::stod(imported.at("processed"));
  state.counters["pixel_peak_MB"] = std::stod(imported.at("pixel_peak_MB"));
  state.counters["heap_peak_MB"] = std::stod(imported.at("heap_peak_MB"));
  state.counters["anchor_pixel_peak_MB"] = std::stod(anchor.at("pixel_peak_MB"));
  state.counters["anchor_heap_peak_MB"] = std::stod(anchor.at("heap_peak_MB"));
  for (const char* part : {"at_largest_anonymous_MB", "at_largest_file_pages_MB", "at_largest_resident_MB", "at_largest_pixel_in_use_MB", "at_largest_pixel_kept_MB",
                           "at_largest_heap_in_use_MB", "at_largest_heap_free_held_MB"})
    state.counters[part] = std::stod(imported.at(part));
  state.counters["proxy_MB"] = std::stod(imported.at("proxy_MB"));
  state.counters["largest_proxy_width"] = std::stod(imported.at("largest_proxy_width"));
  state.counters["largest_proxy_height"] = std::stod(imported.at("largest_proxy_height"));
  if (state.counters["largest_proxy_width"] != width || state.counters["largest_proxy_height"] != height)
    state.SkipWithError("the largest proxy does not read back at the photo's size");
  // Goal: ≤ 1.5.
  state.counters["peak_over_read_and_render_goal_1.5"] = peak / anchorPeak;
}
BENCHMARK(LargePhoto)
    ->ArgNames({"width", "height"})
    ->Args({9504, 6336})    // 60 MP, a high-resolution camera's
    ->Args({14700, 9800})   // 144 MP, a stitched panorama's
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (const char* what = std::getenv(kRunVariable)) return runInThisProcess(what);
  if (const char* what = std::getenv(kPhotoRunVariable)) return runPhotoInThisProcess(what);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
