// A card of 1,000 and of 10,000 small photos transferred as the transfer
// window does it: the form's store holds the survey and the runner, the
// runner copies through the live transfer client with the ledger recording
// every file, and after every action the store runs the projections the
// window's views observe (the Start button, the footer's problems, the
// survey's summary, the runner's header, log and problems). The anchor,
// measured in the same run on the same files, is what a user would
// otherwise run: `cp` of the files into a fresh folder, `sync` of the
// copies, then `sha256sum` of the copies. Before each the sources' pages are
// dropped from the cache. Goal: the run within 1.5 × the anchor, whatever
// the number of files (each file's update costs the same on any card).
// The card holds files of random bytes placed by `{original}`, or camera
// JPEGs (EXIF capture date, make, model) placed by the default template,
// which reads each file's capture date through ExifTool.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "AnchorCommands.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferFeature/TransferFeature.h"
#include "TransferModel/TransferClient.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr std::size_t kPhotoSize = 16u << 10;

// A JPEG as a camera writes one, of a noisy scene (so that it is about
// `kPhotoSize` bytes) with its usual EXIF tags and a capture date.
std::vector<char> cameraJPEG(const fs::path& scratch) {
  pelora::testing::JPEGFixture fixture;
  fixture.width = 96;
  fixture.height = 72;
  fixture.dateTimeOriginal = "2024:05:17 09:41:12";
  fixture.scene = [](int x, int y, std::uint8_t rgb[3]) {
    const auto noise = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(noise >> (8 * c));
  };
  pelora::testing::writeJPEG(scratch, fixture);
  std::vector<char> bytes(fs::file_size(scratch));
  const int descriptor = ::open(scratch.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 || ::read(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    bytes.clear();
  if (descriptor >= 0) ::close(descriptor);
  fs::remove(scratch);
  return bytes;
}

// A card of `count` photos in DCIM/100CANON (random bytes, or camera JPEGs
// when `camera`), written once into the build tree and removed at exit
// with every copy.
struct Card {
  fs::path folder;
  std::vector<fs::path> files;
  std::string problem;

  Card(int count, bool camera) {
    folder = fs::path(PELORA_BINARY_DIR) / "bench-data" /
             ("transfer-run-" + std::to_string(::getpid()) + "-" + std::to_string(count) + (camera ? "-jpeg" : ""));
    fs::remove_all(folder);
    const fs::path dcim = folder / "card" / "DCIM" / "100CANON";
    fs::create_directories(dcim);
    std::mt19937_64 random(static_cast<std::uint64_t>(count));
    std::vector<std::uint64_t> words(kPhotoSize / sizeof(std::uint64_t));
    const std::vector<char> jpeg = camera ? cameraJPEG(folder / "scene.jpg") : std::vector<char>{};
    if (camera && jpeg.empty()) {
      problem = "could not write a camera JPEG";
      return;
    }
    for (int i = 0; i < count; ++i) {
      for (auto& word : words) word = random();
      char name[32];
      std::snprintf(name, sizeof name, camera ? "IMG_%05d.JPG" : "IMG_%05d.CR3", i);
      fs::path file = dcim / name;
      const char* data = camera ? jpeg.data() : reinterpret_cast<const char*>(words.data());
      const std::size_t size = camera ? jpeg.size() : kPhotoSize;
      int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (descriptor < 0 || ::write(descriptor, data, size) != static_cast<ssize_t>(size)) {
        problem = "could not write " + file.string();
        if (descriptor >= 0) ::close(descriptor);
        return;
      }
      ::close(descriptor);
      files.push_back(file);
    }
    ::sync();
  }
  ~Card() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  fs::path card() const { return folder / "card"; }
  fs::path freshFolder(const std::string& name) const {
    fs::path made = folder / name;
    fs::remove_all(made);
    fs::create_directories(made);
    return made;
  }
  void evict() const {
    for (const auto& file : files) {
      int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (descriptor < 0) continue;
      ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
      ::close(descriptor);
    }
  }
};

const Card& card(int count, bool camera) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Card>> made;
  auto& slot = made[{count, camera}];
  if (!slot) slot = std::make_unique<Card>(count, camera);
  return *slot;
}

using bench::runCommand;
using bench::secondsOf;

// `cp -r` of the card's folder, `sync` of the copies' file system, and
// `sha256sum` of every copy (through xargs, as a shell would for so many).
double secondsOfAnchor(const Card& c) {
  const fs::path destination = c.freshFolder("anchor");
  c.evict();
  return secondsOf([&] {
    runCommand({"cp", "-r", (c.card() / "DCIM").string(), destination.string() + "/"});
    runCommand({"sync", "-f", destination.string()});
    runCommand({"sh", "-c", "find '" + destination.string() + "' -type f -print0 | xargs -0 sha256sum"});
  });
}

// The window's projections, observed as its views observe them.
std::vector<ObservationToken> observeAsTheWindowDoes(const Store<TransferFeature>& store) {
  std::vector<ObservationToken> tokens;
  auto add = [&](auto projection) { tokens.push_back(store.observe(projection, [](const auto&) {})); };
  add([](const TransferFeature::State& s) { return s.canStartTransfer(); });
  add([](const TransferFeature::State& s) { return s.problems().size(); });
  add([](const TransferFeature::State& s) { return std::make_pair(s.survey.identity(), s.isTransferring()); });
  add([](const TransferFeature::State& s) {
    if (!s.survey) return std::make_tuple(std::int64_t(0), std::int64_t(0), std::int64_t(0), std::int64_t(0));
    const auto& survey = *s.survey;
    const auto& current = survey.current();
    return std::make_tuple(current ? std::int64_t(current->included.size()) : 0,
                           survey.selection.currentByteCount, survey.totalFileCount(),
                           survey.coverageCount(PriorDeliveryCoverage::fullCoverage()) + survey.partialCoverageCount() +
                               survey.coverageCount(PriorDeliveryCoverage::noCoverage()));
  });
  add([](const TransferFeature::State& s) {
    if (!s.runner) return std::make_tuple(std::optional<TransferSummary>(), 0.0, std::optional<SourceFile>());
    return std::make_tuple(s.runner->summary, s.runner->progress(), s.runner->current);
  });
  add([](const TransferFeature::State& s) { return s.runner ? s.runner->problems() : RunProblems{}; });
  add([](const TransferFeature::State& s) {
    // The log shows its newest rows.
    std::vector<FileDelivery::ID> rows;
    if (s.runner)
      for (std::size_t i = 0; i < std::min<std::size_t>(s.runner->entries.size(), 200); ++i)
        rows.push_back(s.runner->entries[i].id);
    return rows;
  });
  return tokens;
}

struct RunSeconds {
  double total = 0;
  // Of which the survey of the card.
  double survey = 0;
  std::size_t copied = 0;
};

RunSeconds secondsOfWindowRun(const Card& c, const std::string& pathTemplate) {
  const fs::path destination = c.freshFolder("window");
  const fs::path ledgerFile = c.folder / "Transfer.sqlite";
  fs::remove(ledgerFile);
  auto ledger = std::make_shared<TransferDatabaseLedger>(
      openTransferDatabase(URL::fileURL(ledgerFile.string(), false)));
  const RootURL root = RootURL::fromFileSystemPath(destination.string());
  const SourceRoot source = SourceRoot::folder(RootURL::fromFileSystemPath(c.card().string()));
  auto mainQueue = TestScheduler::make();
  auto prepare = [&](DependencyValues& values) {
    values.set<MainQueueKey>(mainQueue);
    values.set<TransferClient>(TransferClient::liveValue());
    values.set<TransferLedgerKey>(ledger);
  };
  c.evict();
  RunSeconds result;
  result.total = secondsOf([&] {
    withDependencies(prepare, [&] {
      std::optional<SourceSurvey> scanned;
      result.survey = secondsOf([&] {
        scanned = TransferClient::liveValue().survey({source, FileKindFilter::defaultFilter(), {root}, true}, ledger);
      });
      const SourceSurvey& survey = *scanned;
      Shared<std::vector<SettingsOption>> presets{std::vector<SettingsOption>{}};
      TransferFeature::State state(FileKindFilter::defaultFilter(), presets.reader());
      state.settings.destinations = {root};
      state.settings.templateValue = {pathTemplate};
      state.destinationVolumes = DestinationVolumes{{{URL::fileURL(destination.string(), true), std::string("Photos"),
                                                      std::int64_t(1) << 50, std::nullopt, false, {root}}}};
      SurveyFeature::State surveyed(source, FileKindFilter::defaultFilter(), {root}, state.isIncremental);
      surveyed.selection.setSurvey(survey);
      state.survey = std::move(surveyed);
      // The tags as a photographer types them for the default template.
      TransferContext context;
      if (pathTemplate.find("{tags}") != std::string::npos) context.tags = "trip";
      state.runner = TransferRunnerFeature::State(TransferRunID::random(), state.settings, context, survey);

      Store<TransferFeature> store(std::move(state), TransferFeature{}, prepare, mainQueue);
      auto tokens = observeAsTheWindowDoes(store);
      store.send(TransferFeature::runner{PresentationAction<TransferRunnerFeature::Action>::presented(
          TransferRunnerFeature::task{})});
      auto finished = [&] { return !store.state().runner || store.state().runner->summary.has_value(); };
      while (!finished()) {
        mainQueue->waitForPending(std::chrono::milliseconds(100));
        mainQueue->advance();
      }
    });
  });
  // A run that copied everything leaves the form at once: the copies tell.
  for (const auto& entry : fs::recursive_directory_iterator(destination))
    if (entry.is_regular_file()) ++result.copied;
  return result;
}

void BM_TransferSmallPhotosAsTheWindowDoes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool camera = state.range(1) != 0;
  const Card& c = card(count, camera);
  state.SetLabel(camera ? "camera JPEGs, default template" : "{original}");
  if (!c.problem.empty()) {
    state.SkipWithError(c.problem.c_str());
    return;
  }
  double anchor = 0, window = 0, survey = 0;
  for (auto _ : state) {
    state.PauseTiming();
    anchor += secondsOfAnchor(c);
    state.ResumeTiming();
    const RunSeconds measured =
        secondsOfWindowRun(c, camera ? "{exif:year}/{exif:date} {tags}/{original}" : "{original}");
    if (measured.copied != static_cast<std::size_t>(count)) {
      state.SkipWithError(("copied " + std::to_string(measured.copied) + " files").c_str());
      return;
    }
    state.SetIterationTime(measured.total);
    window += measured.total;
    survey += measured.survey;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["anchorSeconds"] = anchor / n;
  state.counters["windowSeconds"] = window / n;
  state.counters["surveySeconds"] = survey / n;
  state.counters["ratio"] = window / anchor;
  state.counters["secondsPerThousandFiles"] = window / n / (count / 1000.0);
}
BENCHMARK(BM_TransferSmallPhotosAsTheWindowDoes)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
