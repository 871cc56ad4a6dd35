// A photographer's card, end to end through the copy engine: a folder laid
// out as a camera writes a card is told a card, surveyed with new-files-only
// against two destinations, copied through a template with the ledger
// recording it, every delivered file checked with sha256sum against its
// source, nothing half-written left; surveyed again, it has nothing new and
// a second run copies nothing. Two cards of one camera model, whose photos
// share names and sizes, go into one destination one after the other and at
// once, and each keeps its own photos. The hand-off of such a transfer to a
// new project needs the application, and runs with the photographer's
// journeys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Concurrency/Task.h"
#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "ScratchVolumes/ScratchVolume.h"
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

// A card of `count` photos laid out as DCIM/100CANON/IMG_0001.CR3 …, of one
// size each, their bytes drawn from `seed` and their dates from `date` (and
// `nanoseconds` past each second): two bodies of one model whose numbers
// collide.
fs::path writeTwinCard(const fs::path& volume, int count, unsigned seed, std::int64_t date, long nanoseconds = 0) {
  const fs::path folder = volume / "DCIM" / "100CANON";
  fs::create_directories(folder);
  std::uint32_t state = seed;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.CR3", i);
    std::string bytes(40000 + 1000 * (i % 3), '\0');
    for (auto& byte : bytes) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<char>(state >> 24);
    }
    std::ofstream(folder / name, std::ios::binary) << bytes;
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(date + i), nanoseconds}};
    ::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
  }
  return volume;
}

// The digest of every file below `folder`, each as often as it is there.
std::multiset<std::string> digestsOf(const fs::path& folder) {
  std::multiset<std::string> found;
  for (const auto& [path, digest] : digestsUnder(folder)) found.insert(digest);
  return found;
}

class TwinCards : public ::testing::Test {
 protected:
  // A card in the reader, at the one mount point, its files' dates kept.
  static void insertInto(const fs::path& reader, const fs::path& card) {
    fs::remove_all(reader);
    fs::copy(card, reader, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(card))
      if (entry.is_regular_file())
        fs::last_write_time(reader / fs::relative(entry.path(), card), entry.last_write_time());
  }

  // The ledger dates its rows by the registry's clock.
  template <class F>
  static void atFixedDate(F&& body) {
    withDependencies(
        [](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1782900000))); },
        std::forward<F>(body));
  }

  TransferSettings settings() const {
    TransferSettings s;
    s.destinations = {destination};
    s.templateValue = {"{original}"};
    return s;  // sizes are compared, as they are by default
  }
  SourceSurvey survey(const fs::path& card) const {
    return client.survey({SourceRoot::folder(RootURL::fromFileSystemPath(card.string())),
                          FileKindFilter::defaultFilter(), {destination}, true},
                         ledger);
  }
  // Runs the survey's copy to its end; answers its delivery.
  TransferDelivery copy(const SourceSurvey& s) const {
    std::optional<TransferDelivery> delivered;
    for (const auto& event : client.copy({TransferRunID::random(), s, settings(), {}}, ledger))
      if (const auto* d = event.as<TransferEvent::Delivered>()) delivered = d->delivery;
    return *delivered;
  }
  // What the run hands to a project (its copies in place under the root),
  // each of which must hold the bytes of its own source file.
  void expectOwnFiles(const TransferDelivery& delivery) const {
    const auto handed = delivery.deliveredURLs(destination);
    EXPECT_EQ(handed.size(), delivery.deliveries.size());
    for (const auto& file : delivery.deliveries) {
      bool found = false;
      for (const auto& placed : file.destinations)
        if (placed.outcome.isPresent()) {
          found = true;
          EXPECT_EQ(sha256sum(placed.fileURL().fileSystemPath()), sha256sum(file.file.url().fileSystemPath()))
              << placed.url.path();
        }
      EXPECT_TRUE(found) << file.file.path.path();
    }
    const auto recorded = ledger->delivery(delivery.runID);
    ASSERT_TRUE(recorded);
    for (const auto& file : recorded->deliveries) {
      ASSERT_TRUE(file.hash) << file.file.path.path();
      EXPECT_EQ(file.hash->hex(), sha256sum(file.file.url().fileSystemPath())) << file.file.path.path();
    }
  }

  testing::TemporaryDirectory temporary;
  const RootURL destination = RootURL::fromFileSystemPath((temporary.path() / "Photos").string());
  std::shared_ptr<TransferDatabaseLedger> ledger = std::make_shared<TransferDatabaseLedger>(
      openTransferDatabase(URL::fileURL((temporary.path() / "Transfer.sqlite").string(), false)));
  const TransferClient client = TransferClient::liveValue();
};

TEST_F(TwinCards, OneAfterTheOtherInOneReaderKeepBothCardsPhotos) {
  atFixedDate([&] {
    const fs::path reader = temporary.path() / "EOS_DIGITAL";
    const fs::path keptA = writeTwinCard(temporary.path() / "A", 12, 1, 1780000000);
    const fs::path keptB = writeTwinCard(temporary.path() / "B", 12, 2, 1780090000);
    auto insert = [&](const fs::path& card) { insertInto(reader, card); };
    insert(keptA);
    expectOwnFiles(copy(survey(reader)));

    insert(keptB);
    const SourceSurvey second = survey(reader);
    EXPECT_EQ(second.included.size(), 12u);  // new to the ledger
    const auto b = copy(second);
    EXPECT_EQ(b.status, TransferRunStatus::completed);
    expectOwnFiles(b);
    auto expected = digestsOf(keptA);
    expected.merge(digestsOf(keptB));
    EXPECT_EQ(digestsOf(fs::path(destination.path())), expected);
    for (const auto& file : b.deliveries) {
      EXPECT_EQ(file.verdict, FileDelivery::Verdict::incomplete()) << "told of the other photo";
      EXPECT_EQ(file.destinations.size(), 2u);
    }

    // Each card again: nothing new to either, and nothing more at the
    // destination.
    EXPECT_TRUE(survey(reader).included.empty());
    insert(keptA);
    EXPECT_TRUE(survey(reader).included.empty());
    EXPECT_EQ(digestsOf(fs::path(destination.path())).size(), 24u);
  });
}

// A reader whose file system carries no identity of its own (a FAT card
// read through FUSE, a system without udev) gives each card it holds the
// same device numbers, as the kernel hands a freed number to the next
// mount. Twin cards of one date in it in turn: the second is not taken for
// the first, and the first, back again, is known.
TEST_F(TwinCards, OfOneDateInAReaderThatGivesEveryCardOneDeviceKeepBothCardsPhotos) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  atFixedDate([&] {
    const testing::ScratchVolume volume(std::size_t(8) << 20);
    const fs::path reader = volume.path() / "EOS_DIGITAL";
    const fs::path keptA = writeTwinCard(temporary.path() / "A", 6, 5, 1780000000, 250000000);
    const fs::path keptB = writeTwinCard(temporary.path() / "B", 6, 6, 1780000000, 250000000);
    auto insert = [&](const fs::path& card) { insertInto(reader, card); };
    insert(keptA);
    expectOwnFiles(copy(survey(reader)));

    insert(keptB);
    const SourceSurvey second = survey(reader);
    EXPECT_EQ(second.included.size(), 6u) << "card B taken for card A";
    EXPECT_TRUE(second.priorDeliveries.empty());
    const auto b = copy(second);
    EXPECT_EQ(b.status, TransferRunStatus::completed);
    expectOwnFiles(b);
    auto expected = digestsOf(keptA);
    expected.merge(digestsOf(keptB));
    EXPECT_EQ(digestsOf(fs::path(destination.path())), expected);

    insert(keptA);
    EXPECT_TRUE(survey(reader).included.empty()) << "card A not known again";
    EXPECT_EQ(digestsOf(fs::path(destination.path())).size(), 12u);
  });
}

TEST_F(TwinCards, AtOnceInTwoReadersKeepBothCardsPhotos) {
  atFixedDate([&] {
    const fs::path a = writeTwinCard(temporary.path() / "CARD_A", 40, 3, 1780000000);
    const fs::path b = writeTwinCard(temporary.path() / "CARD_B", 40, 4, 1780090000);
    const SourceSurvey first = survey(a), second = survey(b);
    Task<TransferDelivery> other([&] { return copy(second); });
    const TransferDelivery fromA = copy(first);
    const TransferDelivery fromB = other.value();
    EXPECT_EQ(fromA.status, TransferRunStatus::completed);
    EXPECT_EQ(fromB.status, TransferRunStatus::completed);
    expectOwnFiles(fromA);
    expectOwnFiles(fromB);
    auto expected = digestsOf(a);
    expected.merge(digestsOf(b));
    EXPECT_EQ(digestsOf(fs::path(destination.path())), expected);
  });
}

// Twin cards (the same names and sizes, other bytes) whose dates agree as
// far as any file system or the ledger can tell, under every way they meet
// one destination: every photo of both cards is there, and no copy is taken
// for the other card's.
TEST(TwinCardsOfOneDate, EveryPhotoOfBothCardsReachesTheDestinationAndNoneIsTakenForTheOthers) {
  struct Dates {
    const char* what;
    std::int64_t a;
    long aNanoseconds;
    long bNanoseconds;
  };
  const Dates dates[] = {
      {"equal to the nanosecond", 1780000001, 123456789, 123456789},
      {"0.4 ms apart", 1780000001, 100000000, 100400000},
      // B shot 1.5 s after A: a FAT card keeps both at the even second.
      {"in one FAT time", 1780000000, 0, 0},
  };
  enum class Meeting { twoReaders, oneMountPoint, atOnce };
  const std::pair<Meeting, const char*> meetings[] = {
      {Meeting::twoReaders, "one after the other in two readers"},
      {Meeting::oneMountPoint, "one after the other at one mount point"},
      {Meeting::atOnce, "at once in two readers"},
  };
  const auto scratch = testing::ScratchVolume::unavailable();
  constexpr int kPhotos = 8;
  withDependencies(
      [](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1782900000))); },
      [&] {
        const TransferClient client = TransferClient::liveValue();
        for (const Dates& date : dates)
          for (const auto& [meeting, how] : meetings)
            for (const bool withLedger : {true, false})
              for (const ExistingFilePolicy policy : {ExistingFilePolicy::verifyBySize, ExistingFilePolicy::verifyByContent}) {
                SCOPED_TRACE(std::string(date.what) + ", " + how + (withLedger ? ", ledger, " : ", no ledger, ") +
                             std::string(enumText(policy)));
                if (meeting == Meeting::oneMountPoint && scratch) continue;  // needs mounts of its own
                testing::TemporaryDirectory temporary;
                const RootURL destination = RootURL::fromFileSystemPath((temporary.path() / "Photos").string());
                std::shared_ptr<TransferDatabaseLedger> ledger;
                if (withLedger)
                  ledger = std::make_shared<TransferDatabaseLedger>(
                      openTransferDatabase(URL::fileURL((temporary.path() / "Transfer.sqlite").string(), false)));
                TransferSettings settings;
                settings.destinations = {destination};
                settings.templateValue = {"{original}"};
                settings.existingFilePolicy = policy;
                auto survey = [&](const fs::path& card) {
                  return client.survey({SourceRoot::folder(RootURL::fromFileSystemPath(card.string())),
                                        FileKindFilter::defaultFilter(), {destination}, true},
                                       ledger);
                };
                auto copy = [&](const SourceSurvey& s) {
                  std::optional<TransferDelivery> delivered;
                  for (const auto& event : client.copy({TransferRunID::random(), s, settings, {}}, ledger))
                    if (const auto* d = event.as<TransferEvent::Delivered>()) delivered = d->delivery;
                  EXPECT_TRUE(delivered);
                  if (!delivered) return;
                  EXPECT_EQ(delivered->status, TransferRunStatus::completed);
                  // Each copy it found or made holds its own source's bytes
                  // (checked while the card is in).
                  for (const auto& file : delivered->deliveries)
                    for (const auto& placed : file.destinations)
                      if (placed.outcome.isPresent())
                        EXPECT_EQ(sha256sum(placed.fileURL().fileSystemPath()),
                                  sha256sum(file.file.url().fileSystemPath()))
                            << placed.url.path() << " is not the copy of " << file.file.url().fileSystemPath();
                };

                // The cards: on volumes of their own where they meet at one
                // mount point, else in folders of their own.
                std::optional<testing::ScratchVolume> volumeA, volumeB;
                fs::path a = temporary.path() / "CARD_A", b = temporary.path() / "CARD_B";
                if (meeting == Meeting::oneMountPoint) {
                  volumeA.emplace(std::size_t(4) << 20);
                  volumeB.emplace(std::size_t(4) << 20);
                  a = volumeA->path();
                  b = volumeB->path();
                }
                writeTwinCard(a, kPhotos, 11, date.a, date.aNanoseconds);
                writeTwinCard(b, kPhotos, 12, date.a, date.bNanoseconds);
                const fs::path reader = temporary.path() / "EOS_DIGITAL";
                auto insert = [&](const fs::path& card) {
                  fs::create_directories(reader);
                  ::umount2(reader.c_str(), MNT_DETACH);
                  ASSERT_EQ(::mount(card.c_str(), reader.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
                };

                if (meeting == Meeting::atOnce) {
                  const SourceSurvey first = survey(a), second = survey(b);
                  EXPECT_EQ(first.included.size() + second.included.size(), std::size_t(2 * kPhotos));
                  Task<void> other([&] { copy(second); });
                  copy(first);
                  other.value();
                } else {
                  const fs::path inA = meeting == Meeting::oneMountPoint ? reader : a;
                  const fs::path inB = meeting == Meeting::oneMountPoint ? reader : b;
                  if (meeting == Meeting::oneMountPoint) insert(a);
                  copy(survey(inA));
                  if (meeting == Meeting::oneMountPoint) insert(b);
                  // New to the ledger, whatever A left: nothing of B is said
                  // to be at the destination.
                  const SourceSurvey second = survey(inB);
                  EXPECT_EQ(second.included.size(), std::size_t(kPhotos));
                  EXPECT_TRUE(second.priorDeliveries.empty());
                  copy(second);
                  // A again: its photos are found where they went.
                  if (meeting == Meeting::oneMountPoint) insert(a);
                  if (withLedger) EXPECT_TRUE(survey(inA).included.empty());
                  if (meeting == Meeting::oneMountPoint) ::umount2(reader.c_str(), MNT_DETACH);
                }

                auto expected = digestsOf(a);
                expected.merge(digestsOf(b));
                EXPECT_EQ(digestsOf(fs::path(destination.path())), expected);
              }
      });
}

}  // namespace
}  // namespace pelora
