// A camera card's journey, end to end on the real application: the card
// surveyed and transferred with a template, the run handed to a new project
// the way the transfer window does it, the same card transferred again with
// nothing new. A source of its own, apart from the first sitting's, so that
// neither unit compiles what only the other drives: this one the transfer
// engine and its ledger, the other the first run's windows and the grid.
#include <gtest/gtest.h>

#include <QApplication>

#include <QPushButton>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndSupport.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "JourneySupport.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/ProcessExit.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/SourceRoot.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferWatching/StagingNames.h"
#include "TransferFeature/TransferFeature.h"
#include "TransferModel/SourceVolumeClient.h"
#include "TransferWindowFeature/TransferWindowController.h"
#include "TransferModel/TransferClient.h"
#include "ProjectApp/AppFeature.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SettingsModel/SettingsDatabase.h"
#include "MountedVolumes/MountedVolumes.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

// Every regular file below `folder`, relative to it, with its sha256sum.
std::map<std::string, std::string> digestsUnder(const fs::path& folder) {
  std::map<std::string, std::string> digests;
  std::error_code error;
  if (!fs::exists(folder, error)) return digests;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error)) {
      const std::string output = commandOutput("sha256sum '" + it->path().string() + "' 2>/dev/null");
      digests[it->path().lexically_relative(folder).string()] = output.substr(0, output.find(' '));
    }
  return digests;
}

// One run of the copy engine on a thread of its own, as the transfer
// runner drives it, so the application's event loop goes on meanwhile.
class CopyRun {
 public:
  CopyRun(TransferClient client, CopyRequest run, std::shared_ptr<const TransferLedger> ledger)
      : thread_([this, client = std::move(client), run = std::move(run), ledger = std::move(ledger)] {
          for (const auto& event : client.copy(run, ledger)) {
            if (event.as<TransferEvent::Opened>()) opened_ = true;
            if (event.as<TransferEvent::Finished>()) ++finished_;
            if (const auto* delivered = event.as<TransferEvent::Delivered>()) {
              std::lock_guard lock(mutex_);
              status_ = std::string(enumText(delivered->delivery.status));
            }
          }
          ended_ = true;
        }) {}
  ~CopyRun() {
    if (thread_.joinable()) thread_.join();
  }
  bool opened() const { return opened_; }
  bool ended() const { return ended_; }
  int finished() const { return finished_; }
  std::string status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  std::atomic<bool> opened_{false}, ended_{false};
  std::atomic<int> finished_{0};
  mutable std::mutex mutex_;
  std::string status_;
  std::thread thread_;
};

// A card transferred with a template and new files only, handed to a new
// project the way the transfer window does it (the application makes the
// project, the run opens, the project is given the run's copy request):
// the project holds each photo of the card once, the ledger and the
// delivered bytes agree with the card, a second transfer of the same card
// has nothing new to copy or hand over, and nothing half-written is left.
TEST(CardJourney, AFinishedTransferIsHandedToANewProjectHoldingEachPhotoOnce) {
  // Without the shared fixtures the card is made by the generators alone.
  const auto fixtures = testing::sharedFixturesDirectory();
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "/usr/bin/exiftool is not installed";
  Watchdog watchdog(110s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const testing::CameraCard card = testing::writeCameraCard(home / "media" / "EOS_DIGITAL", fixtures);
  const fs::path archive = home / "Archive", backup = home / "Backup Drive" / "Photos";
  const std::vector<RootURL> destinations{RootURL::fromFileSystemPath(archive.string()),
                                          RootURL::fromFileSystemPath(backup.string())};
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate&) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      const Database ledgerDatabase = dependency<TransferDatabaseKey>();
      const auto ledger = std::make_shared<TransferDatabaseLedger>(ledgerDatabase);
      const TransferClient client = TransferClient::liveValue();
      const SurveyRequest surveyRequest{SourceRoot::folder(RootURL::fromFileSystemPath(card.volume.string())),
                                        FileKindFilter::defaultFilter(), destinations, true};
      TransferSettings settings;
      settings.destinations = destinations;
      settings.templateValue = {"Card {exif:year}/{original}"};

      // 1. The card surveyed with new files only: every photo is new.
      const SourceSurvey survey = client.survey(surveyRequest, ledger);
      ASSERT_EQ(survey.included.size(), 4u);

      // 2. Start with a new project: the application makes the project
      // before the run begins.
      const UUID runId = UUID::random();
      auto document = controller->ensureProjectForHandoff(TransferHandoff{TransferHandoff::importIntoNewProject{"Card"}});
      ASSERT_TRUE(document && document->fileURL());
      ASSERT_TRUE(eventually([&] { return document->store().state().databaseReference().has_value(); }));
      const ProjectDatabaseReference reference = *document->store().state().databaseReference();
      const fs::path projectFolder = document->fileURL()->fileSystemPath();
      const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());

      // 3. The run opens; the project is given its copy request while the
      // files are copied, and imports what the run delivers.
      {
        CopyRun run(client, {TransferRunID{runId}, survey, settings, {}}, ledger);
        ASSERT_TRUE(eventually([&] { return run.opened() || run.ended(); }, 30s));
        ASSERT_TRUE(run.opened()) << run.status();
        controller->beginTransferIntoProject(
            ProjectTransferStart{TransferCopyRequest{runId, destinations.front(), std::string("Card"),
                                                     std::int64_t(survey.included.size())},
                                 reference});
        ASSERT_TRUE(eventually([&] { return run.ended(); }, 60s));
        EXPECT_EQ(run.status(), "completed");
        EXPECT_EQ(run.finished(), 4);
      }
      ASSERT_TRUE(eventually([&] {
        return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1;
      }, 60s)) << count(project, "SELECT count(*) FROM imports");
      EXPECT_EQ(storedText(project, "SELECT status FROM imports"), "completed");

      // Each photo of the card once: one import item per delivered file,
      // and each file the primary image of one photo or paired with its
      // stem's.
      const std::vector<std::string> expectedFiles{"Card 2005/IMG_0001.CR2", "Card 2005/IMG_0001.JPG",
                                                   "Card 2026/IMG_0002.JPG", "Card {exif-year}/IMG_0003.DNG"};
      const auto importedFiles = project.read([](Connection& c) {
        std::vector<std::string> names;
        for (const auto& url : c.fetchAll<std::string>("SELECT relativeUrl FROM importItems"))
          names.push_back(fileName(url));
        std::sort(names.begin(), names.end());
        return names;
      });
      EXPECT_EQ(importedFiles,
                (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.DNG"}));
      EXPECT_EQ(count(project, "SELECT count(*) FROM projectImages"), 4);
      EXPECT_EQ(count(project, "SELECT count(DISTINCT importItemId) FROM projectImages"), 4);
      // The RAW and JPEG of one stem, delivered to one folder, are one photo.
      const int photos = count(project, "SELECT count(*) FROM projectItems");
      EXPECT_EQ(photos, 3);
      const auto names = photosByName(project);
      EXPECT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
      for (const char* file : {"IMG_0001.CR2", "IMG_0002.JPG", "IMG_0003.DNG"})
        EXPECT_TRUE(names.contains(file)) << file << " " << ::testing::PrintToString(names);
      EXPECT_EQ(integrity(project), "ok");

      // The ledger: one completed run, each card file recorded once and
      // delivered to both destinations, byte for byte.
      EXPECT_EQ(count(ledgerDatabase, "SELECT count(*) FROM transferRuns WHERE status = 'completed'"), 1);
      EXPECT_EQ(count(ledgerDatabase, "SELECT count(*) FROM transferSourceFiles"), 4);
      EXPECT_EQ(count(ledgerDatabase, "SELECT count(*) FROM transferDestinationFiles"), 8);
      EXPECT_EQ(integrity(ledgerDatabase), "ok");
      const auto onCard = digestsUnder(card.dcim);
      for (const fs::path& destination : {archive, backup}) {
        SCOPED_TRACE(destination.string());
        const auto delivered = digestsUnder(destination);
        std::vector<std::string> paths;
        for (const auto& entry : delivered) paths.push_back(entry.first);
        EXPECT_EQ(paths, expectedFiles);
        for (const auto& [path, digest] : delivered) {
          EXPECT_EQ(digest.size(), 64u) << path;
          const auto source = onCard.find(fs::path(path).filename().string());
          ASSERT_NE(source, onCard.end()) << path;
          EXPECT_EQ(digest, source->second) << path;
        }
      }

      // 4. The same card again, new files only: nothing is new, so Start
      // has nothing to run or hand over; a run of the empty survey copies
      // nothing and the project keeps its photos once.
      const auto before = digestsUnder(home / "Backup Drive");
      const SourceSurvey again = client.survey(surveyRequest, ledger);
      EXPECT_TRUE(again.included.empty());
      EXPECT_EQ(again.previouslyTransferred.size(), 4u);
      {
        CopyRun run(client, {TransferRunID::random(), again, settings, {}}, ledger);
        ASSERT_TRUE(eventually([&] { return run.ended(); }, 30s));
        EXPECT_EQ(run.finished(), 0);
      }
      EXPECT_EQ(digestsUnder(home / "Backup Drive"), before);
      EXPECT_EQ(digestsUnder(archive).size(), 4u);
      EXPECT_EQ(count(ledgerDatabase, "SELECT count(*) FROM transferDestinationFiles"), 8);
      EXPECT_EQ(count(project, "SELECT count(*) FROM imports"), 1);
      EXPECT_EQ(count(project, "SELECT count(*) FROM importItems"), 4);
      EXPECT_EQ(count(project, "SELECT count(*) FROM projectItems"), photos);

      // 5. Closed: nothing half-written anywhere, no scratch left.
      ASSERT_TRUE(closeWindow(*document));
      EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
      document.reset();
      EXPECT_TRUE(eventually(scratchIsEmpty)) << scratchListing();
      // The closing's recent copy of the project is written on a thread of its
      // own: its partial file is there until the copy is kept.
      EXPECT_TRUE(eventually([&] { return leftoverFiles({home}).empty(); }))
          << ::testing::PrintToString(leftoverFiles({home}));
      EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
      driven = true;
    });
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(driven);
}

// The mount table as the test sets it, and watches that wake when it says:
// a card "mounted" while the application runs, as the kernel would report it.
class TestMounts {
 public:
  class Watch final : public MountTableWatch {
   public:
    explicit Watch(TestMounts& mounts) : mounts_(mounts) {}
    void setSeen(int generation) { seen_ = generation; }
    bool waitForChange() override {
      std::unique_lock lock(mounts_.mutex_);
      const int seen = seen_;
      mounts_.changed_.wait(lock, [&] { return stopped_ || mounts_.generation_ != seen; });
      seen_ = mounts_.generation_;
      return !stopped_;
    }
    void stop() override {
      std::lock_guard lock(mounts_.mutex_);
      stopped_ = true;
      mounts_.changed_.notify_all();
    }

   private:
    TestMounts& mounts_;
    int seen_ = 0;
    bool stopped_ = false;
  };

  std::vector<MountedVolume> table() const {
    std::lock_guard lock(mutex_);
    return table_;
  }
  std::shared_ptr<MountTableWatch> watch() {
    auto made = std::make_shared<Watch>(*this);
    std::lock_guard lock(mutex_);
    // A watch sees the changes after it was made.
    made->setSeen(generation_);
    return made;
  }
  void mount(const fs::path& mountPoint) {
    std::lock_guard lock(mutex_);
    table_.push_back({mountPoint.string(), "/", "/dev/sdz1", "vfat", 0, std::nullopt, std::nullopt});
    ++generation_;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<MountedVolume> table_;
  int generation_ = 0;
};

// The transfer window open on no source; the card is mounted: the window
// takes the card as its source, and "Start Transfer" copies it to the
// preset's destinations, each file byte for byte.
TEST(CardJourney, ACardMountedWhileTheTransferWindowIsOpenIsChosenAndCopied) {
  // Without the shared fixtures the card is made by the generators alone.
  const auto fixtures = testing::sharedFixturesDirectory();
  Watchdog watchdog(110s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const fs::path media = home / "media";
  const testing::CameraCard card = testing::writeCameraCard(media / "jo" / "EOS_DIGITAL", fixtures);
  const fs::path archive = home / "Archive";
  auto mounts = std::make_shared<TestMounts>();
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies(
      [&](DependencyValues& v) {
        v.setContext(DependencyContext::live);
        v.set<SourceVolumeClient>(SourceVolumeClient::over([mounts] { return mounts->table(); },
                                                           [mounts] { return mounts->watch(); }, {media.string()}));
      },
      [&] {
        return runPeloraApplication(1, argv, [&](AppDelegate& delegate) {
          struct QuitAtEnd {
            ~QuitAtEnd() { QApplication::quit(); }
          } quitAtEnd;
          ModalDriver modals;
          ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
          dependency<SettingsDatabaseKey>().write([&](Connection& c) {
            const TransferPathTemplate pathTemplate{"{path}/{original}"};
            auto preset = createTransferPreset(c, "Archive", pathTemplate, CopiedFilePolicy::verifyDestination,
                                               ExistingFilePolicy::verifyBySize);
            saveTransferPresetSettings(c, preset.id, {RootURL::fromFileSystemPath(archive.string())}, pathTemplate,
                                       CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize);
          });

          // 1. The window opens with no card in the mount table.
          appStore().send(AppFeature::openTransferButtonTapped{});
          auto form = [] () -> const TransferFeature::State* {
            const auto& window = *appStore().state().transfer;
            return window.transfer ? &window.transfer->transfer : nullptr;
          };
          ASSERT_TRUE(eventually([&] {
            return delegate.windows && delegate.windows->transfer() && delegate.windows->transfer()->isVisible() &&
                   form() != nullptr;
          }));
          ASSERT_TRUE(eventually([&] { return form()->sourcePicker.volumes.has_value(); }));
          EXPECT_EQ(form()->sourcePicker.selection, std::nullopt);

          // 2. The card is mounted: the window chooses it and surveys it.
          mounts->mount(card.volume);
          const auto cardRoot = SourceRoot::folder(RootURL::fromFileSystemPath(card.volume.string()));
          ASSERT_TRUE(eventually([&] { return form()->sourcePicker.selection == cardRoot; }, 30s));
          QPushButton* start = nullptr;
          ASSERT_TRUE(eventually(
              [&] {
                for (auto* button : delegate.windows->transfer()->findChildren<QPushButton*>())
                  if (button->text() == "Start Transfer" && button->isVisible() && button->isEnabled()) start = button;
                return start != nullptr;
              },
              60s))
              << "no enabled Start Transfer";
          const auto survey = form()->currentSurvey();
          ASSERT_TRUE(survey);
          EXPECT_EQ(survey->root, cardRoot);
          EXPECT_EQ(survey->included.size(), 4u);

          // 3. Start Transfer copies the card, each file once, unchanged.
          start->click();
          const Database ledger = dependency<TransferDatabaseKey>();
          ASSERT_TRUE(eventually(
              [&] { return count(ledger, "SELECT count(*) FROM transferRuns WHERE status = 'completed'") == 1; }, 60s))
              << count(ledger, "SELECT count(*) FROM transferRuns");
          const auto onCard = digestsUnder(card.volume);
          const auto delivered = digestsUnder(archive);
          EXPECT_EQ(delivered.size(), 4u);
          for (const auto& [path, digest] : delivered) {
            const auto source = onCard.find(path);
            ASSERT_NE(source, onCard.end()) << path;
            EXPECT_EQ(digest, source->second) << path;
          }
          // 4. The window hands the run to a new project, as it does by
          // default: it imports the four copies; closed, nothing is left.
          auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
          ASSERT_NE(controller, nullptr);
          ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; }, 30s));
          auto document = onlyDocument(*controller);
          ASSERT_TRUE(document && document->fileURL());
          ASSERT_TRUE(eventually([&] { return document->store().state().databaseReference().has_value(); }));
          const Database project =
              Database::openSingle((packageOf(document->fileURL()->fileSystemPath()) / "Project.sqlite").string());
          ASSERT_TRUE(eventually([&] {
            return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1;
          }, 60s));
          EXPECT_EQ(storedText(project, "SELECT status FROM imports"), "completed");
          EXPECT_EQ(count(project, "SELECT count(*) FROM importItems"), 4);
          ASSERT_TRUE(closeWindow(*document));
          EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
          document.reset();
          EXPECT_TRUE(eventually(scratchIsEmpty)) << scratchListing();
          // The closing's recent copy of the project is written on a thread of its
          // own: its partial file is there until the copy is kept.
          EXPECT_TRUE(eventually([&] { return leftoverFiles({home}).empty(); }))
              << ::testing::PrintToString(leftoverFiles({home}));
          EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
          driven = true;
        });
      });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(driven);
}

// A termination signal (the session ending, `kill`) while a transfer copies
// ends the transfer as a confirmed cancel ends it, with its run closed in
// the ledger, and the quit goes on: the process ends well before the quit's
// deadline. In a copy of the test process, which the way out ends: with
// status 0 when the ledger holds the run closed as cancelled and the way
// out came within the bound, 2 otherwise (the statuses on stderr).
[[noreturn]] void transferUnderWayWhenATerminationSignalComes() {
  Watchdog watchdog(110s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const fs::path media = home / "media";
  // Enough photos that the copy is still going when the signal comes.
  const fs::path card = media / "jo" / "EOS_DIGITAL";
  const fs::path dcim = card / "DCIM" / "100CANON";
  fs::create_directories(dcim);
  const std::string bytes(64 << 10, 'x');
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.CR3", i);
    std::ofstream(dcim / name, std::ios::binary) << bytes;
  }
  const fs::path archive = home / "Archive";
  auto mounts = std::make_shared<TestMounts>();
  std::string ledgerPath;
  std::chrono::steady_clock::time_point signalled{};

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies(
      [&](DependencyValues& v) {
        v.setContext(DependencyContext::live);
        v.set<SourceVolumeClient>(SourceVolumeClient::over([mounts] { return mounts->table(); },
                                                           [mounts] { return mounts->watch(); }, {media.string()}));
      },
      [&] {
        return runPeloraApplication(1, argv, [&](AppDelegate& delegate) {
          // Should the transfer never get going, the application still ends.
          struct QuitUnlessSignalled {
            const std::chrono::steady_clock::time_point& signalled;
            ~QuitUnlessSignalled() {
              if (signalled == std::chrono::steady_clock::time_point{}) QApplication::quit();
            }
          } quitUnlessSignalled{signalled};
          ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
          dependency<SettingsDatabaseKey>().write([&](Connection& c) {
            const TransferPathTemplate pathTemplate{"{path}/{original}"};
            auto preset = createTransferPreset(c, "Archive", pathTemplate, CopiedFilePolicy::verifyDestination,
                                               ExistingFilePolicy::verifyBySize);
            saveTransferPresetSettings(c, preset.id, {RootURL::fromFileSystemPath(archive.string())}, pathTemplate,
                                       CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize);
          });
          ledgerPath = transferDatabaseURL().fileSystemPath();
          appStore().send(AppFeature::openTransferButtonTapped{});
          ASSERT_TRUE(eventually([&] {
            return delegate.windows && delegate.windows->transfer() && delegate.windows->transfer()->isVisible();
          }));
          mounts->mount(card);
          QPushButton* start = nullptr;
          ASSERT_TRUE(eventually(
              [&] {
                for (auto* button : delegate.windows->transfer()->findChildren<QPushButton*>())
                  if (button->text() == "Start Transfer" && button->isVisible() && button->isEnabled()) start = button;
                return start != nullptr;
              },
              60s))
              << "no enabled Start Transfer";
          start->click();
          const Database ledger = dependency<TransferDatabaseKey>();
          // The run is open: its files go on being copied one after another.
          ASSERT_TRUE(eventually(
              [&] { return count(ledger, "SELECT count(*) FROM transferRuns WHERE status = 'running'") == 1; }, 60s))
              << "the copy did not get going";
          signalled = std::chrono::steady_clock::now();
          ::kill(::getpid(), SIGTERM);
        });
      });
  auto steps = liveExitSteps(kExitWorkBound, kQuitDeadline, [] { return true; });
  steps.endNow = [&](int ended) {
    const auto took = std::chrono::steady_clock::now() - signalled;
    std::string statuses;
    if (!ledgerPath.empty()) {
      const Database ledger = Database::openSingle(ledgerPath);
      for (const auto& text :
           ledger.read([](Connection& c) { return c.fetchAll<std::string>("SELECT status FROM transferRuns"); }))
        statuses += text + " ";
    }
    // The copy cut off by the cancel leaves no staging file behind, and
    // every photo at the destination is whole.
    int staged = 0, partial = 0, whole = 0;
    std::error_code walk;
    for (auto it = fs::recursive_directory_iterator(archive, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk)) {
      if (!it->is_regular_file()) continue;
      if (it->path().filename().string().find(stagingMarker) != std::string::npos)
        ++staged;
      else if (it->file_size() == bytes.size())
        ++whole;
      else
        ++partial;
    }
    const bool signalCame = signalled != std::chrono::steady_clock::time_point{};
    std::fprintf(stderr, "runs: %sended %d, %.2f s after the signal; %d whole, %d partial, %d staged\n",
                 statuses.c_str(), ended, std::chrono::duration<double>(took).count(), whole, partial, staged);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    std::_Exit(signalCame && statuses == "cancelled " && took < kExitWorkBound && staged == 0 && partial == 0 ? 0 : 2);
  };
  leaveApplication(status, steps);
  steps.endNow(status);
  std::_Exit(3);
}

TEST(CardJourneyDeathTest, ATerminationSignalDuringATransferEndsItWithItsRunClosed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(transferUnderWayWhenATerminationSignalComes(), ::testing::ExitedWithCode(0), "runs: cancelled ended");
}

}  // namespace
}  // namespace pelora
