/*
 * Tests the update check from the text of a feed to what the user is told. The first tests call
 * the parsing, the choice of a release and the feed address on their own; the fixture then drives
 * a whole updater against a feed in a temporary folder. Its `run` sets the running build and the
 * clock, starts an operation, waits for the check and drains the main queue, so the presenter's
 * callbacks have filled `told` before a test looks at it. The file recording the last check lives
 * in the same folder and carries over between the runs of one test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectApp/SoftwareUpdater.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

TEST(UpdateFeed, KeepsOnlyWellFormedEntries) {
  auto releases = parseUpdateFeed(R"xml(<?xml version="1.0"?>
    <releases>
      <release version="44" link="https://example.org/44"/>
      <release version="45" link="HTTPS://example.org/45"/>
      <release version="46" link="file:///etc/passwd"/>
      <release version="47" link="javascript:alert(1)"/>
      <release version="" link="https://example.org/none"/>
      <release link="https://example.org/none"/>
    </releases>)xml");
  EXPECT_EQ(releases, (std::vector<UpdateRelease>{{{"44"}, "https://example.org/44"}, {{"45"}, "HTTPS://example.org/45"}}));
  // A feed that cannot be read as a whole throws instead of giving an empty list, and so does
  // sound XML whose root is another element, such as `<feed/>`.
  for (const char* text : {"", "<releases>", "<feed/>", "not xml"}) {
    EXPECT_THROW(parseUpdateFeed(text), std::runtime_error) << text;
  }
}

TEST(UpdateFeed, OffersTheNewestNewerReleaseOfTheChannel) {
  auto feed = [](std::initializer_list<const char*> versions) {
    std::vector<UpdateRelease> releases;
    for (auto version : versions) releases.push_back({{version}, std::string("https://x/") + version});
    return releases;
  };
  using enum ReleaseChannel;
  // The newest release stands between two older ones, so taking the first or last entry would
  // fail; `local` is no number and is passed over.
  EXPECT_EQ(newestUpdate(feed({"41", "44", "43", "local"}), {dev, {"42"}})->version.rawValue, "44");
  // A release equal to the running build is not an update.
  EXPECT_EQ(newestUpdate(feed({"42", "41"}), {dev, {"42"}}), std::nullopt);
  EXPECT_EQ(newestUpdate(feed({"1.2.4", "1.2.5", "1.1.0"}), {release, {"1.2.3"}})->version.rawValue, "1.2.5");
  EXPECT_EQ(newestUpdate(feed({"1.3.0-beta.1", "1.3.0-beta.1-rc.2"}), {beta, {"1.3.0-beta.1"}}), std::nullopt);
  // The final 1.3.0 ranks above its own beta. `2.0` has only two parts and is not offered, though
  // its first number is higher.
  EXPECT_EQ(newestUpdate(feed({"1.3.0", "2.0"}), {beta, {"1.3.0-beta.1"}})->version.rawValue, "1.3.0");
}

TEST(UpdateFeedDelegate, ChoosesTheFeedOfTheRunningChannel) {
  for (auto [channel, path] : {std::pair{ReleaseChannel::release, "/appcast.xml"},
                               std::pair{ReleaseChannel::beta, "/appcast-beta.xml"},
                               std::pair{ReleaseChannel::dev, "/appcast-dev.xml"}}) {
    auto url = withDependencies(
        [&](DependencyValues& values) {
          auto client = DistibutionClient::testValue();
          client.currentDistributionEnvironment = [channel] { return DistributionEnvironment{channel, {"1"}, "x"}; };
          values.set<DistibutionClient>(client);
        },
        [] { return UpdateFeedDelegate("https://updates.example").feedURLString(); });
    EXPECT_EQ(url, std::string("https://updates.example") + path);
  }
}

struct Told {
  std::vector<std::string> lines;
};

class SoftwareUpdaterTest : public ::testing::Test {
 protected:
  // Also called by hand in a test below: it writes the feed anew and replaces the updater, but
  // leaves `told` and the record of the last check as they are.
  void SetUp() override {
    std::ofstream(folder.path() / "appcast-dev.xml")
        << R"(<releases><release version="43" link="https://example.org/43"/></releases>)";
    updater = std::make_shared<SoftwareUpdater>(SoftwareUpdaterConfiguration{
        "file://" + folder.path().string(), folder.path() / "state" / "last-update-check",
        UpdatePresenter{
            .offerUpdate = [this](const UpdateRelease& release) { told.push_back("offer " + release.version.rawValue + " " + release.link); },
            .upToDate = [this] { told.push_back("up to date"); },
            .checkFailed = [this](const std::string&) { told.push_back("failed"); },
        }});
  }

  // Runs an operation as the given running build at `now`, then the check
  // it starts and what it hands to the main queue.
  void run(const char* version, double now, void (SoftwareUpdater::*operation)()) {
    withDependencies(
        [&](DependencyValues& values) {
          auto client = DistibutionClient::testValue();
          client.currentDistributionEnvironment = [version] {
            return DistributionEnvironment{ReleaseChannel::dev, {version}, "x"};
          };
          values.set<DistibutionClient>(client);
          values.set<DateGenerator>(DateGenerator::constant(Date(now)));
        },
        [&] {
          (updater.get()->*operation)();
          // A start within a day of the last check may begin none, hence the test for null. The
          // wait comes before the queue is run: a result handed over later would stay in the queue
          // and `told` would miss it.
          if (auto check = updater->controller()->currentCheck()) check->wait();
          // Run inside `withDependencies`, so that the queue looked up is the one the operation
          // was given.
          std::static_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();
        });
  }

  testing::TemporaryDirectory folder;
  std::shared_ptr<SoftwareUpdater> updater;
  std::vector<std::string> told;
};

TEST_F(SoftwareUpdaterTest, ACheckOffersANewerReleaseOrSaysUpToDate) {
  LogCapture log;
  run("42", 0, &SoftwareUpdater::checkForUpdates);
  // The feed's only release is 43, so build 42 is offered it and build 43 is up to date.
  run("43", 0, &SoftwareUpdater::checkForUpdates);
  EXPECT_EQ(told, (std::vector<std::string>{"offer 43 https://example.org/43", "up to date"}));
  EXPECT_EQ(log.messages("PhotoEditor", "Updater"),
            (std::vector<std::string>{"Checking for updates", "Use public appcast url", "Checking for updates",
                                      "Use public appcast url"}));
}

TEST_F(SoftwareUpdaterTest, AFailedCheckIsReported) {
  fs::remove(folder.path() / "appcast-dev.xml");
  run("42", 0, &SoftwareUpdater::checkForUpdates);
  EXPECT_EQ(told, std::vector<std::string>{"failed"});
}

// Offline (here: nothing listens where the feed would be) a start logs one
// notice and no error, and tells the user nothing; a check asked for says
// it failed. Another failure is still an error.
TEST_F(SoftwareUpdaterTest, AnUnreachableServerIsANoticeNotAnError) {
  updater = std::make_shared<SoftwareUpdater>(SoftwareUpdaterConfiguration{
      "https://127.0.0.1:1", folder.path() / "state" / "last-update-check",
      UpdatePresenter{.offerUpdate = [this](const UpdateRelease&) { told.push_back("offer"); },
                      .upToDate = [this] { told.push_back("up to date"); },
                      .checkFailed = [this](const std::string&) { told.push_back("failed"); }}});
  // Cuts each message at " (" to leave out the details that vary; without one, `find` gives `npos`
  // and the whole message is kept. Levels above notice all read as "error".
  const auto levels = [](const LogCapture& log) {
    std::vector<std::string> lines;
    for (const auto& record : log.records())
      if (record.category == "Updater" && record.level >= LogLevel::notice)
        lines.push_back(std::string(record.level == LogLevel::notice ? "notice" : "error") + " " +
                        record.message.substr(0, record.message.find(" (")));
    return lines;
  };
  {
    LogCapture log;
    run("42", 0, &SoftwareUpdater::startUpdater);
    EXPECT_EQ(levels(log), (std::vector<std::string>{"notice No update check: the update server cannot be reached"}));
    EXPECT_TRUE(told.empty());
  }
  // The same failure at the same moment, but asked for: the daily limit does not hold it back, and
  // the user hears of it.
  run("42", 0, &SoftwareUpdater::checkForUpdates);
  EXPECT_EQ(told, std::vector<std::string>{"failed"});

  fs::remove(folder.path() / "appcast-dev.xml");
  SetUp();
  told.clear();
  // `SetUp` has just written the feed again, so it has to be removed once more for the check to
  // fail.
  fs::remove(folder.path() / "appcast-dev.xml");
  LogCapture log;
  // Same time and same record path as the failed start above, yet a check is expected: a failed
  // one must not use up the day.
  run("42", 0, &SoftwareUpdater::startUpdater);
  // Ends the test here if nothing was logged, since the next line reads the first element.
  ASSERT_EQ(levels(log).size(), 1u);
  EXPECT_EQ(levels(log)[0].rfind("error Update check failed: ", 0), 0u) << levels(log)[0];
}

TEST_F(SoftwareUpdaterTest, StartingChecksQuietlyAtMostOnceADay) {
  // Build 43 is up to date, which a start keeps to itself; the check still counts for the day.
  run("43", 0, &SoftwareUpdater::startUpdater);
  auto delegate = updater->delegate();
  // One hour later. Build 42 would be offered 43 if a check ran, so an empty `told` shows that
  // none did.
  run("42", 3600, &SoftwareUpdater::startUpdater);
  EXPECT_EQ(updater->delegate(), delegate);
  EXPECT_TRUE(told.empty());
  // 90000 seconds are 25 hours, past the 86400 of a day, so this start checks again.
  run("42", 90000, &SoftwareUpdater::startUpdater);
  EXPECT_EQ(told, std::vector<std::string>{"offer 43 https://example.org/43"});
}

// A record of the last check that is a FIFO (which would hold the launch),
// a link to /dev/zero, a folder or a file of gigabytes is refused at once
// and counts as no check made: the launch checks.
TEST_F(SoftwareUpdaterTest, ARecordOfTheLastCheckThatIsNoRegularFileOfItsSizeIsNoCheck) {
  const auto record = folder.path() / "state" / "last-update-check";
  std::size_t offers = 0;
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(record, kind);
    // An hour after time 0, when a readable record of a check at 0 would hold this one back.
    run("42", 3600, &SoftwareUpdater::startUpdater);
    // `told` is never cleared, so each kind must add exactly one offer: one entry after the first,
    // two after the second.
    EXPECT_EQ(told.size(), ++offers) << describe(kind);
  }
}

TEST(UpdaterClient, TestValueReportsAndDrivesNothing) {
  auto client = UpdaterClient::testValue();
  // Both expectations have to exist before the calls, as they catch the issues reported while they
  // are alive.
  ExpectedIssues start("Unimplemented: 'UpdaterClient.startUpdater'");
  ExpectedIssues check("Unimplemented: 'UpdaterClient.checkForUpdates'");
  client.startUpdater();
  client.checkForUpdates();
  EXPECT_EQ(start.matched(), 1);
  EXPECT_EQ(check.matched(), 1);
  UpdaterClient::previewValue().startUpdater();
}

}  // namespace
}  // namespace pelora
