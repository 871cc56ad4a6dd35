// The transfer client on temporary folders: surveys with and without a
// ledger, copy runs and their events, a camera that cannot be read, a card
// pulled in the middle of a run, and a whole transfer of twenty JPEGs into
// two roots with a ledger file, surveyed again afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/PriorDeliveries.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/TransferClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Tries the event kinds one after another and gives a short text that tests can compare in lists.
// Only a Failed verdict adds " failed", as in "finished A.JPG failed"; any other verdict reads as
// plain "finished A.JPG". Whatever matches none of the kinds falls through to "unrecorded".
std::string describeEvent(const TransferEvent& event) {
  if (event.as<TransferEvent::Opened>()) return "opened";
  if (const auto* e = event.as<TransferEvent::Started>()) return "started " + e->file.fileName();
  if (event.as<TransferEvent::Progress>()) return "progress";
  if (const auto* e = event.as<TransferEvent::Finished>()) {
    bool failed = std::holds_alternative<FileDelivery::Verdict::Failed>(e->delivery.verdict.value);
    return "finished " + e->delivery.file.fileName() + (failed ? " failed" : "");
  }
  if (const auto* e = event.as<TransferEvent::Delivered>())
    return "delivered " + std::string(enumText(e->delivery.status));
  return "unrecorded";
}

// Each byte is index * 31 + seed, cut to eight bits: seed 0 gives 0, 31, 62 and seed 1 gives 1,
// 32, 63. Files of one size with different small seeds therefore differ in every byte, and
// mixed-up contents would show.
std::vector<std::uint8_t> bytesOf(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<std::uint8_t>(index * 31 + seed);
  return bytes;
}

// The files of a camera slot as bytes in memory. A file can be gated (its
// first read waits until the test opens the gate), and the camera can be
// pulled after a number of opened files: later reads fail and no root is
// available any more.
class ScriptedCamera final : public SourceContentProviding {
 public:
  // Keeps a plain pointer to its camera, so the camera must outlive its contents. Every open()
  // makes a new stream with its own offset and its own opening number.
  struct Content final : SourceFileContent {
    ScriptedCamera* camera;
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<SourceFileStream> open() const override { return std::make_unique<Stream>(*this); }
  };
  // Takes its opening number when it is constructed, not at the first read, so a file that is
  // opened and never read still counts. It refers to its content without owning it; the content
  // has to live as long as the stream.
  struct Stream final : SourceFileStream {
    explicit Stream(const Content& content) : content(content), number(content.camera->opened(content.name)) {}
    std::int64_t byteCount() const override { return static_cast<std::int64_t>(content.bytes.size()); }
    std::optional<Date> modified() const override { return std::nullopt; }
    std::optional<std::vector<std::uint8_t>> read(std::int64_t count) override {
      // Opening numbers start at 1, so the default gatedOpening of 0 never matches and nothing
      // waits. The offset check keeps later reads of the same stream from waiting again.
      if (number == content.camera->gatedOpening && offset == 0) content.camera->gate.next();
      // Compares the number of the opening, not the count of reads: with pulledAfter at 5, streams
      // 1 to 5 can be read to their end and stream 6 fails at its first read. The camera is marked
      // unavailable before the throw, so whoever catches the error and then asks isAvailable gets
      // false.
      if (content.camera->pulledAfter && number > *content.camera->pulledAfter) {
        content.camera->available = false;
        throw SourceFileReaderError::unreadable("The camera went away.");
      }
      if (offset >= content.bytes.size()) return std::nullopt;
      // The last chunk is cut to what is left: 3000 bytes read 1024 at a time come as 1024, 1024
      // and 952, and the next read returns nullopt for the end.
      auto end = std::min(content.bytes.size(), offset + static_cast<std::size_t>(count));
      std::vector<std::uint8_t> chunk(content.bytes.begin() + offset, content.bytes.begin() + end);
      offset = end;
      return chunk;
    }
    void close() override {}
    const Content& content;
    int number;
    std::size_t offset = 0;
  };

  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override {
    // Looks files up by name alone, whatever their folder or slot, so names must be unique within
    // one camera. An unknown name gives null.
    auto found = contents.find(file.fileName());
    return found == contents.end() ? nullptr : found->second;
  }
  bool isAvailable(const SourceRoot&) const override { return available; }

  SourceFile add(const std::string& name, std::size_t size) {
    auto content = std::make_shared<Content>();
    content->camera = this;
    content->name = name;
    // The seed is the number of files added so far, so it must be taken before the insertion
    // below: the first file gets 0, the second 1.
    content->bytes = bytesOf(size, static_cast<int>(contents.size()));
    contents[name] = content;
    // Every file claims slot SD1 of CAM-1, which is the source that the surveys built by hand
    // below have to name.
    return {SourceRoot::camera({"CAM-1", "SD1"}), *RelativeURL::fromPath(name), static_cast<std::int64_t>(size),
            std::nullopt};
  }
  int opened(const std::string& name) {
    // Keeps the number and the list in step when streams are opened on different threads: the name
    // at index n - 1 belongs to opening n.
    std::lock_guard lock(mutex);
    openedNames.push_back(name);
    return ++openings;
  }

  std::map<std::string, std::shared_ptr<Content>> contents;
  // Atomic because a reading thread clears it while another may ask isAvailable.
  std::atomic<bool> available = true;
  std::optional<int> pulledAfter;
  int gatedOpening = 0;
  AsyncStream<int>::Pair gateStream = AsyncStream<int>::makeStream();
  // Refers into gateStream and so must be declared after it.
  AsyncStream<int>& gate = gateStream.stream;
  std::mutex mutex;
  int openings = 0;
  std::vector<std::string> openedNames;  // in the order of opening
};

class TransferClientTest : public ::testing::Test {
 protected:
  // Runs `body` with the registry's date fixed: the ledger stamps what it
  // records with it.
  template <class F>
  void recording(F body) {
    withDependencies([](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1714979289))); },
                     body);
  }

  RootURL root(const std::string& name) const { return RootURL::fromFileSystemPath((temporary.path() / name).string()); }
  fs::path folder(const std::string& name) const { return temporary.path() / name; }
  // `count` JPEGs taken on days of 2023 in folder "card".
  void writeCard(int count) {
    fs::create_directories(folder("card"));
    for (int index = 0; index < count; ++index) {
      testing::JPEGFixture fixture;
      fixture.red = static_cast<std::uint8_t>(index * 10);
      char date[32];
      // Month and day both follow the index: index 12 gives "2023:01:13" and IMG_0013.JPG. The
      // dates exist for up to 31 files; a 32nd would fall on day 32. With the colour and date
      // changing too, no two files hold the same picture data and metadata.
      std::snprintf(date, sizeof date, "2023:%02d:%02d 10:00:00", index % 12 + 1, index + 1);
      fixture.dateTimeOriginal = date;
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.JPG", index + 1);
      testing::writeJPEG(folder("card") / name, fixture);
    }
  }
  SurveyRequest surveyOfCard(std::vector<RootURL> destinations, bool incremental) const {
    return {SourceRoot::folder(root("card")), FileKindFilter::defaultFilter(), std::move(destinations), incremental};
  }
  CopyRequest copyOf(SourceSurvey survey, std::vector<RootURL> destinations, std::string pathTemplate = "{original}") {
    TransferSettings settings;
    settings.destinations = std::move(destinations);
    settings.templateValue = {std::move(pathTemplate)};
    // Each call draws a new run ID, so two copies of the same survey are two runs. The default
    // template "{original}" puts files directly in the root under their own names.
    return {TransferRunID::random(), std::move(survey), settings, {}};
  }
  // Every event of the copy, as texts, until its stream ends.
  std::vector<std::string> eventsOf(AsyncStream<TransferEvent> stream) {
    std::vector<std::string> texts;
    // The loop blocks until the stream ends, so once the list is returned the run has delivered
    // its last event and the folders can be examined.
    for (const auto& event : stream) texts.push_back(describeEvent(event));
    return texts;
  }
  // Runs `body` with a camera client whose provider is `provider` (or
  // fails when there is none).
  template <class F>
  decltype(auto) withCamera(std::shared_ptr<const SourceContentProviding> provider, F&& body) {
    SourceCameraClient camera;
    // Captured by value, so the client shares ownership of the provider. A missing one shows up
    // only when the provider is asked for, as the error of a camera that is not connected.
    camera.contentProvider = [provider](const CameraSource& source) -> std::shared_ptr<const SourceContentProviding> {
      if (!provider) throw SourceCameraError::notConnected(source.cameraID);
      return provider;
    };
    // Scanning fails even when there is a provider. Tests that copy from the camera therefore
    // build their SourceSurvey by hand.
    camera.scan = [](const CameraSource& source) -> SourceScan { throw SourceCameraError::notConnected(source.cameraID); };
    return withDependencies([&](DependencyValues& v) { v.set<SourceCameraClient>(camera); }, std::forward<F>(body));
  }
  std::vector<std::string> filesUnder(const std::string& name) const {
    std::vector<std::string> names;
    // A root that was never created counts as empty; the directory iterator would throw on it.
    if (!fs::exists(folder(name))) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder(name)))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder(name)).string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
  }

  pelora::testing::TemporaryDirectory temporary;
  TransferClient client = TransferClient::liveValue();
};

TEST_F(TransferClientTest, ASurveyWithoutLedgerKnowsNoHistory) {
  writeCard(3);
  // Incremental is asked for, but without a ledger there is nothing to leave out, and all three
  // files stay included.
  auto survey = client.survey(surveyOfCard({root("X")}, true), nullptr);
  EXPECT_EQ(survey.included.size(), 3u);
  EXPECT_TRUE(survey.previouslyTransferred.empty());
  EXPECT_TRUE(survey.priorDeliveries.empty());

  auto empty = surveyOfCard({root("X")}, true);
  // With no kinds chosen, the JPEGs do not even turn up among the excluded files.
  empty.kinds = FileKindFilter{{}, {}};
  auto none = client.survey(empty, nullptr);
  EXPECT_TRUE(none.included.empty() && none.excluded.empty() && none.previouslyTransferred.empty());
}

TEST_F(TransferClientTest, ASurveyWithLedgerListsEarlierDeliveries) {
  recording([&] {
  writeCard(3);
  auto ledger = std::make_shared<TransferDatabaseLedger>(openTransferDatabase(std::nullopt));
  auto first = client.survey(surveyOfCard({root("X")}, false), ledger);
  auto events = eventsOf(client.copy(copyOf(first, {root("X")}), ledger));
  ASSERT_EQ(events.back(), "delivered completed");

  // Not incremental: files that were delivered before stay included, and the ledger only adds what
  // it knows of them.
  auto again = client.survey(surveyOfCard({root("X")}, false), ledger);
  EXPECT_EQ(again.included.size(), 3u);
  EXPECT_TRUE(again.previouslyTransferred.empty());
  EXPECT_EQ(again.priorDeliveries.size(), 3u);

  // Delivered to one of two roots: still included, the other root missing.
  auto twoRoots = client.survey(surveyOfCard({root("X"), root("Y")}, true), ledger);
  EXPECT_EQ(twoRoots.included.size(), 3u);
  EXPECT_TRUE(twoRoots.previouslyTransferred.empty());
  // Prior deliveries are keyed by the file's URL, and at() throws if the file has none. The
  // coverage names the root still lacking the file, Y, not the one that has it.
  const auto& prior = twoRoots.priorDeliveries.at(twoRoots.included[0].url());
  EXPECT_EQ(prior.coverage, PriorDeliveryCoverage::partialCoverage({root("Y")}));
  });
}

TEST_F(TransferClientTest, AScanErrorIsThrown) {
  withCamera(nullptr, [&] {
    EXPECT_THROW(client.survey({SourceRoot::camera({"CAM-1", "SD1"}), FileKindFilter::defaultFilter(), {}, false}, nullptr),
                 SourceCameraError);
  });
}

TEST_F(TransferClientTest, ACopyWithoutFilesOpensAndDelivers) {
  // The folder "card" is never written in this test; a run with no files must complete all the
  // same.
  SourceSurvey nothing(SourceRoot::folder(root("card")), {}, {}, {}, {});
  EXPECT_EQ(eventsOf(client.copy(copyOf(nothing, {root("X")}), nullptr)),
            (std::vector<std::string>{"opened", "delivered completed"}));
}

TEST_F(TransferClientTest, ACameraWithoutProviderFailsItsFirstFileAndEnds) {
  auto camera = std::make_shared<ScriptedCamera>();
  auto file = camera->add("A.JPG", 100);
  withCamera(nullptr, [&] {
    SourceSurvey survey(SourceRoot::camera({"CAM-1", "SD1"}), {file, camera->add("B.JPG", 100)}, {}, {}, {});
    // The missing provider is not thrown out of copy() but told as the failure of the first file.
    // B.JPG is not started, since the source as a whole is gone.
    EXPECT_EQ(eventsOf(client.copy(copyOf(survey, {root("X")}), nullptr)),
              (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG failed", "delivered sourceRemoved"}));
  });
}

TEST_F(TransferClientTest, AConsumerThatStopsAfterTheFirstFileEndsTheRun) {
  auto camera = std::make_shared<ScriptedCamera>();
  std::vector<SourceFile> files = {camera->add("A.JPG", 3000), camera->add("B.JPG", 3000), camera->add("C.JPG", 3000)};
  // Opening 2 is B.JPG, as each file is opened once in turn. The run is held at B's first read,
  // which gives the consumer time to cancel before C.
  camera->gatedOpening = 2;
  auto tracker = ActivityTracker::make();
  std::vector<std::string> seen;
  withCamera(camera, [&] {
    tracker->run([&] {
      auto stream = client.copy(copyOf(SourceSurvey(SourceRoot::camera({"CAM-1", "SD1"}), files, {}, {}, {}), {root("X")}),
                                nullptr);
      while (auto event = stream.next()) {
        seen.push_back(describeEvent(*event));
        // Matches success only: a failed A.JPG would read "finished A.JPG failed" and the loop
        // would go on.
        if (seen.back() == "finished A.JPG") break;
      }
      stream.cancel();
      // After the cancellation the stream gives nullopt at once, also when the run has sent
      // further events.
      EXPECT_EQ(stream.next(), std::nullopt);
    });
  });
  // Without this a run waiting in B's first read would never end, and neither would the wait
  // below.
  camera->gateStream.continuation.yield(1);
  // The task refers to locals of this test and fills `seen`, so the list may be read only once
  // everything has come to rest.
  tracker->waitUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG"}));
  // B may have been opened before the run saw the cancellation, and then
  // copied whole (on a loaded machine the cancellation can reach the run
  // only after B's opening is let through); C never is, and nothing is left
  // half written.
  const std::vector<std::string> copied = filesUnder("X");
  EXPECT_TRUE(copied == std::vector<std::string>{"A.JPG"} ||
              copied == (std::vector<std::string>{"A.JPG", "B.JPG"}))
      << ::testing::PrintToString(copied);
  EXPECT_LE(camera->openings, 2) << ::testing::PrintToString(camera->openedNames);
}

TEST_F(TransferClientTest, APulledCardEndsTheRunAsSourceRemoved) {
  auto camera = std::make_shared<ScriptedCamera>();
  std::vector<SourceFile> files;
  for (int index = 1; index <= 8; ++index) files.push_back(camera->add("F" + std::to_string(index) + ".JPG", 5000));
  // F1 to F5 take openings 1 to 5, and F6 is the sixth and fails. This holds only while a file is
  // opened once for both roots; a second opening per file would move the failure forward.
  camera->pulledAfter = 5;
  std::vector<std::string> events;
  withCamera(camera, [&] {
    SourceSurvey survey(SourceRoot::camera({"CAM-1", "SD1"}), files, {}, {}, {});
    events = eventsOf(client.copy(copyOf(survey, {root("X"), root("Y")}), nullptr));
  });
  EXPECT_EQ(events.back(), "delivered sourceRemoved");
  // Excludes failures by their ending, since "finished F6.JPG failed" begins like a success.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("finished") && !e.ends_with("failed"); }), 5);
  EXPECT_NE(std::find(events.begin(), events.end(), "finished F6.JPG failed"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "started F7.JPG"), events.end());
  for (const auto& name : {"X", "Y"}) {
    auto names = filesUnder(name);
    // F6 must leave nothing in either root, neither under its final name nor as a ".partial-"
    // file.
    EXPECT_EQ(names.size(), 5u) << name;
    for (const auto& file : names) EXPECT_EQ(file.find(".partial-"), std::string::npos) << file;
  }
}

TEST_F(TransferClientTest, TwentyJPEGsReachTwoRootsAndTheLedger) {
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "/usr/bin/exiftool is not installed";
  recording([&] {
  writeCard(20);
  // The database lies beside card, X and Y and not inside them, so it never appears in the lists
  // of files. The ledger and the counts below use this same database.
  auto database = openTransferDatabase(URL::fileURL((temporary.path() / "Transfer.sqlite").string(), false));
  auto ledger = std::make_shared<TransferDatabaseLedger>(database);
  auto survey = client.survey(surveyOfCard({root("X"), root("Y")}, true), ledger);
  ASSERT_EQ(survey.included.size(), 20u);
  auto events = eventsOf(client.copy(copyOf(survey, {root("X"), root("Y")}, "{exif:year}/{original}"), ledger));
  ASSERT_EQ(events.back(), "delivered completed");

  for (const auto& destination : {"X", "Y"}) {
    auto names = filesUnder(destination);
    ASSERT_EQ(names.size(), 20u) << destination;
    for (const auto& name : names) {
      // The fixtures were all taken in 2023, so "{exif:year}/{original}" must give paths such as
      // "2023/IMG_0007.JPG".
      EXPECT_TRUE(name.starts_with("2023/")) << name;
      // Only the file name leads back to the original: "2023/IMG_0007.JPG" is compared with
      // card/IMG_0007.JPG.
      auto original = URL::fileURL((folder("card") / fs::path(name).filename()).string(), false);
      auto copy = URL::fileURL((folder(destination) / name).string(), false);
      EXPECT_EQ(ContentHash::ofFile(copy, 65536, makeSHA256Hasher(), [](std::size_t) {}),
                ContentHash::ofFile(original, 65536, makeSHA256Hasher(), [](std::size_t) {}));
    }
  }
  auto count = [&](const std::string& table) {
    return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>("SELECT COUNT(*) FROM \"" + table + "\"").at(0); });
  };
  EXPECT_EQ(count("transferRuns"), 1);
  EXPECT_EQ(count("transferSourceFiles"), 20);
  // One row for each file and root, 20 * 2 = 40, while a source file has a single row however many
  // roots it went to.
  EXPECT_EQ(count("transferDestinationFiles"), 40);

  // Now both roots have every file, so the incremental survey moves all 20 out of the included
  // ones. A single missing root would have kept them in.
  auto again = client.survey(surveyOfCard({root("X"), root("Y")}, true), ledger);
  EXPECT_TRUE(again.included.empty());
  EXPECT_EQ(again.previouslyTransferred.size(), 20u);
  });
}

TEST(TransferClientValuesTest, TheTestValueReportsAndThrows) {
  auto client = TransferClient::testValue();
  SurveyRequest request{SourceRoot::folder(RootURL::fromFileSystemPath("/tmp")), FileKindFilter::defaultFilter(), {}, false};
  {
    ExpectedIssues issues("Unimplemented: 'TransferClient.survey'");
    EXPECT_THROW(client.survey(request, nullptr), UnimplementedError);
  }
  // The copy stream stays open until its consumer is cancelled.
  ExpectedIssues issues("Unimplemented: 'TransferClient.copy'");
  auto stream = client.copy({TransferRunID::random(), SourceSurvey(request.source, {}, {}, {}, {}), {}, {}}, nullptr);
  auto tracker = ActivityTracker::make();
  // The read blocks while the stream is open, so it runs in a task of its own. Once the tracker is
  // idle, an unfinished task shows that the stream neither ended nor gave an event.
  auto reading = tracker->run([&] { return Task<bool>([&] { return stream.next().has_value(); }); });
  tracker->waitUntilIdle();
  EXPECT_FALSE(reading.isFinished());
  // Cancelling the reader ends its wait with nullopt, so has_value() is false and value() can
  // return.
  reading.cancel();
  EXPECT_FALSE(reading.value());
}

}  // namespace
}  // namespace pelora
