// A photographer's card, end to end through the copy engine: a folder laid
// out as a camera writes a card is told a card, surveyed with new-files-only
// against two destinations, copied through a template with the ledger
// recording it, every delivered file checked with sha256sum against its
// source, nothing half-written left; surveyed again, it has nothing new and
// a second run copies nothing. The hand-off of such a transfer to a new
// project needs the application, and runs with the photographer's journeys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/SourceRoot.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferModel/TransferClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string sha256sum(const fs::path& file) {
  std::string output;
  if (FILE* pipe = ::popen(("sha256sum '" + file.string() + "' 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output.substr(0, output.find(' '));
}

// Every regular file below `folder`, relative to it, with its digest.
std::map<std::string, std::string> digestsUnder(const fs::path& folder) {
  std::map<std::string, std::string> digests;
  std::error_code error;
  if (!fs::exists(folder, error)) return digests;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error)) digests[it->path().lexically_relative(folder).string()] = sha256sum(it->path());
  return digests;
}

std::string lastEvent(AsyncStream<TransferEvent> stream, int* finished) {
  std::string last;
  for (const auto& event : stream) {
    if (event.as<TransferEvent::Finished>()) ++*finished;
    if (const auto* delivered = event.as<TransferEvent::Delivered>())
      last = "delivered " + std::string(enumText(delivered->delivery.status));
  }
  return last;
}

TEST(CardJourney, ACardReachesTwoDestinationsOnceAndASecondTransferCopiesNothing) {
  // Without the shared fixtures the card is made by the generators alone.
  const auto fixtures = testing::sharedFixturesDirectory();
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "/usr/bin/exiftool is not installed";
  withDependencies(
      [](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1782900000))); },
      [&] {
        testing::TemporaryDirectory temporary;
        const testing::CameraCard card = testing::writeCameraCard(temporary.path() / "EOS_DIGITAL", fixtures);
        const RootURL cardRoot = RootURL::fromFileSystemPath(card.volume.string());
        EXPECT_TRUE(SourceVolume::holdsCameraFolder(URL::fileURL(card.volume.string(), true))) << "not told a card";
        const fs::path archive = temporary.path() / "Archive", backup = temporary.path() / "Backup Drive" / "Photos";
        const std::vector<RootURL> destinations{RootURL::fromFileSystemPath(archive.string()),
                                                RootURL::fromFileSystemPath(backup.string())};
        auto database = openTransferDatabase(URL::fileURL((temporary.path() / "Transfer.sqlite").string(), false));
        auto ledger = std::make_shared<TransferDatabaseLedger>(database);
        const TransferClient client = TransferClient::liveValue();
        const SurveyRequest surveyRequest{SourceRoot::folder(cardRoot), FileKindFilter::defaultFilter(), destinations,
                                          true};

        // The first transfer takes every photo of the card.
        const SourceSurvey survey = client.survey(surveyRequest, ledger);
        std::vector<std::string> included;
        for (const auto& file : survey.included) included.push_back(file.fileName());
        std::sort(included.begin(), included.end());
        EXPECT_EQ(included, (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.DNG"}));
        TransferSettings settings;
        settings.destinations = destinations;
        settings.templateValue = {"Card {exif:year}/{original}"};
        int finished = 0;
        EXPECT_EQ(lastEvent(client.copy({TransferRunID::random(), survey, settings, {}}, ledger), &finished),
                  "delivered completed");
        EXPECT_EQ(finished, 4);

        // Each destination holds each photo once, byte for byte, and
        // nothing a copy left half-written.
        for (const fs::path& destination : {archive, backup}) {
          SCOPED_TRACE(destination.string());
          const auto delivered = digestsUnder(destination);
          // By the template: a year folder from the capture date, the pair
          // of one stem together; a file without a date shows the token.
          std::vector<std::string> paths;
          for (const auto& entry : delivered) paths.push_back(entry.first);
          EXPECT_EQ(paths, (std::vector<std::string>{"Card 2005/IMG_0001.CR2", "Card 2005/IMG_0001.JPG",
                                                     "Card 2026/IMG_0002.JPG", "Card {exif-year}/IMG_0003.DNG"}));
          ASSERT_EQ(delivered.size(), card.files.size()) << ::testing::PrintToString(delivered);
          for (const auto& [path, digest] : delivered) {
            EXPECT_EQ(path.find(".partial"), std::string::npos) << path;
            const fs::path source = card.dcim / fs::path(path).filename();
            ASSERT_TRUE(fs::exists(source)) << path;
            EXPECT_EQ(digest, sha256sum(source)) << path;
            EXPECT_EQ(digest.size(), 64u);
          }
        }
        auto count = [&](const std::string& sql) {
          return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
        };
        EXPECT_EQ(count("SELECT count(*) FROM transferRuns WHERE status = 'completed'"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM transferSourceFiles"), 4);
        EXPECT_EQ(count("SELECT count(*) FROM transferDestinationFiles"), 8);
        EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("PRAGMA integrity_check"); }), "ok");

        // The second transfer, new files only: nothing is new, and its run
        // copies nothing and changes no file.
        const auto before = digestsUnder(temporary.path() / "Backup Drive");
        const SourceSurvey again = client.survey(surveyRequest, ledger);
        EXPECT_TRUE(again.included.empty());
        EXPECT_EQ(again.previouslyTransferred.size(), 4u);
        finished = 0;
        EXPECT_EQ(lastEvent(client.copy({TransferRunID::random(), again, settings, {}}, ledger), &finished),
                  "delivered completed");
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(digestsUnder(temporary.path() / "Backup Drive"), before);
        EXPECT_EQ(digestsUnder(archive).size(), 4u);
        EXPECT_EQ(count("SELECT count(*) FROM transferDestinationFiles"), 8);
      });
}

}  // namespace
}  // namespace pelora
