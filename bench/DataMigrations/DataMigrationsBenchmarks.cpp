// The upgrade of a project written by the earliest releases: photos whose
// import items and edits are all at data version 0 (the edits holding the
// three stored version-0 documents of the legacy corpus), a render client
// answering at once. Against it, on a copy in the same run, the bare SQL
// that moves the same documents into the same columns unconverted
// (`json()` of each): what the rows' reading and writing cost without any
// decoding. Prints both times and their ratio, the growth of the process's
// peak memory during the upgrade, and the time per photo against that of
// the smaller project.
//
// Then the same upgrade as a project window sees it: its progress goes to
// the window's store on the main thread, one report per step as the opening
// feature sends them, while the window's view shows the migration; printed
// against the upgrade alone in the same run, with the time until the
// window first shows the migration and the longest the main thread went
// without turning its event loop.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "BenchSupport/Timing.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageFeature/ProjectStorageFeature.h"
#include "ProjectStorageFeatureViews/ProgressCircle.h"
#include "ProjectStorageFeatureViews/StorageViews.h"

namespace {

using namespace pelora;
using pelora::testing::LegacyDocumentKind;

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A project database file of `photos` photos at data version 0.
Database makeLegacyProject(std::int64_t photos) {
  Database database = openTemporaryDatabase(projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  database.write([&](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Legacy')");
    c.execute("INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{}')");
    c.execute("INSERT INTO importFolders (id, projectId, rootUrl) VALUES (1, 1, 'file:///home/photographer/Pictures/')");
    for (std::int64_t i = 1; i <= photos; ++i) {
      auto seed = static_cast<std::uint64_t>(i);
      c.execute(
          "INSERT INTO importItems (id, importBatchId, importFolderId, relativeUrl, contentType, dataVersion)"
          " VALUES (?, 1, 1, ?, 'com.nikon.raw-image', 0)",
          i, "DSC_" + std::to_string(i) + ".NEF");
      c.execute("INSERT INTO projectItems (id, projectId) VALUES (?, 1)", i);
      c.execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (?, ?, ?)", i, i, i);
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", i, i);
      c.execute(
          "INSERT INTO projectEdits (id, projectImageId, status, dataVersion, _pipelineInputsDocument,"
          " _pipelineImageDocument, _pipelineLookDocument) VALUES (?, ?, 'current', 0, ?, ?, ?)",
          i, i, pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::inputs, seed).text,
          pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::imageGraph, seed).text,
          pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::look, seed).text);
    }
  });
  return database;
}

PhotoRenderingClient answeringClient() {
  PhotoRenderingInfoResponse answer;
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = PixelSize(6000, 4000);
  answer.metadata.libRAW = libRAW;
  answer.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}});
  PhotoRenderingClient client;
  client.fetchInfo = [answer](const ImageSourceReference&) -> PhotoRenderingClient::Info { return answer; };
  client.fetchLensCorrections = [](const ImageSourceReference&) { return LensCorrectionsResponse{}; };
  return client;
}

double secondsPerPhotoAt2000 = 0;

void LegacyProjectUpgrade(benchmark::State& state) {
  const std::int64_t photos = state.range(0);
  // The rendering configuration logs its colour matrices at the info level
  // for every photo; the upgrade's own cost is what is measured.
  setMinimumLogLevel(LogLevel::notice);
  for (auto _ : state) {
    Database project = makeLegacyProject(photos);
    Database copy = openTemporaryDatabase(projectDatabaseConfiguration());
    project.backup(copy);

    const double peakBefore = peakMegabytes();
    std::int64_t completed = 0;
    const double seconds = bench::timed([&] {
      withDependencies([](DependencyValues& values) { values.set<PhotoRenderingClient>(answeringClient()); }, [&] {
        auto stream = SchemaDataMigrator(project).run();
        while (auto update = stream.next()) completed = update->countCompleted;
      });
    });
    const double growth = peakMegabytes() - peakBefore;
    const double anchor = bench::timed([&] {
      copy.write([](Connection& c) {
        c.execute(
            "UPDATE projectEdits SET editsInputs = json(_pipelineInputsDocument), editsGraph1 = "
            "json(_pipelineLookDocument), editsGraph2 = json(_pipelineImageDocument)");
      });
    });
    state.SetIterationTime(seconds);
    const double perPhoto = seconds / static_cast<double>(photos);
    if (photos == 2000) secondsPerPhotoAt2000 = perPhoto;
    state.counters["photos"] = static_cast<double>(photos);
    state.counters["stepsCompleted"] = static_cast<double>(completed);
    state.counters["upgradeSeconds"] = seconds;
    state.counters["anchorSeconds"] = anchor;
    state.counters["xAnchor"] = seconds / anchor;
    state.counters["peakGrowthMB"] = growth;
    state.counters["usPerPhoto"] = perPhoto * 1e6;
    if (secondsPerPhotoAt2000 > 0) state.counters["perPhotoVs2000"] = perPhoto / secondsPerPhotoAt2000;
  }
}
BENCHMARK(LegacyProjectUpgrade)->Arg(2000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

QApplication& application() {
  static int argc = 1;
  static char name[] = "DataMigrationsBenchmarks";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The opening feature's handling of the progress reports: the status
// becomes `migrating` with the fraction.
struct ProgressReports {
  using State = ProjectStorageFeature::State;
  using Action = ProjectStorageFeature::Action;
  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* progress = std::get_if<ProjectStorageFeature::dataMigrationProgress>(&action))
      state.status = ProjectStorageFeature::Status{ProjectStorageFeature::Status::migrating{progress->fraction}};
    return {};
  }
};

void LegacyProjectUpgradeInTheWindow(benchmark::State& state) {
  const std::int64_t photos = state.range(0);
  setMinimumLogLevel(LogLevel::notice);
  application();
  auto prepare = [](DependencyValues& values) { values.set<PhotoRenderingClient>(answeringClient()); };
  for (auto _ : state) {
    Database alone = makeLegacyProject(photos);
    Database shown = openTemporaryDatabase(projectDatabaseConfiguration());
    alone.backup(shown);

    std::int64_t steps = 0;
    const double aloneSeconds = bench::timed([&] {
      withDependencies(prepare, [&] {
        auto stream = SchemaDataMigrator(alone).run();
        while (auto update = stream.next()) steps = update->countTotal;
      });
    });

    Store<ProgressReports> store{ProjectStorageFeature::State()};
    ProjectWindowView view(store.view());
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();

    std::atomic<bool> migrated{false};
    std::atomic<std::int64_t> pending{0};
    QElapsedTimer clock;
    clock.start();
    double firstShownMs = -1;
    qint64 longestGapMs = 0;
    qint64 lastTurn = 0;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      longestGapMs = std::max(longestGapMs, now - lastTurn);
      lastTurn = now;
      if (firstShownMs < 0 && view.content() && view.content()->objectName() == QLatin1String("migrating"))
        firstShownMs = double(now);
    });
    turns.start();
    std::thread migration([&] {
      withDependencies(prepare, [&] {
        auto stream = SchemaDataMigrator(shown).run();
        while (auto update = stream.next()) {
          const double fraction = double(update->countCompleted) / double(std::max<std::int64_t>(1, update->countTotal));
          ++pending;
          // As the effect's sends reach the store: queued to the main thread.
          QMetaObject::invokeMethod(qApp, [&store, &pending, fraction] {
            store.send(ProjectStorageFeature::dataMigrationProgress{fraction});
            --pending;
          }, Qt::QueuedConnection);
        }
      });
      migrated = true;
    });
    while (!migrated || pending > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double windowSeconds = double(clock.nsecsElapsed()) / 1e9;
    migration.join();
    turns.stop();
    const auto* circle = view.content() ? view.content()->findChild<ProgressCircle*>() : nullptr;

    state.SetIterationTime(windowSeconds);
    state.counters["photos"] = static_cast<double>(photos);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["aloneSeconds"] = aloneSeconds;
    state.counters["windowSeconds"] = windowSeconds;
    state.counters["xAlone"] = windowSeconds / aloneSeconds;
    state.counters["firstShownMs"] = firstShownMs;
    state.counters["longestMainGapMs"] = static_cast<double>(longestGapMs);
    state.counters["shownFraction"] = circle && circle->fraction() ? *circle->fraction() : -1;
  }
}
BENCHMARK(LegacyProjectUpgradeInTheWindow)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
