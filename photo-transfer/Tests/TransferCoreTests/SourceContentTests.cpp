// Source contents and their streams: folder files, the ranged reads of
// cameras, and the source file reader that hashes while it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "IssueReporting/IssueReporting.h"
#include "ContentFakes.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/SourceContent.h"
#include "TransferCore/SourceFileReader.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;
using testing::MemoryContent;
using testing::patternBytes;

constexpr std::int64_t MiB = 1 << 20;

// Returns the error by value so that tests can compare it whole, payload included. An exception of
// another type passes straight through, and a body that returns normally ends in a logic_error, so
// a test cannot pass without the expected throw.
SourceFileReaderError caughtReadError(const std::function<void()>& body) {
  try {
    body();
  } catch (const SourceFileReaderError& error) {
    return error;
  }
  throw std::logic_error("nothing was thrown");
}

// A camera file: answers each ranged read on a thread of its own, as a
// device does, and records what it was asked for.
class FakeCamera {
 public:
  explicit FakeCamera(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // The threads use this object's members through this, so they must end before the members go. A
  // std::thread destroyed while still joinable would also terminate the whole program.
  ~FakeCamera() {
    for (auto& thread : threads_) thread.join();
  }

  struct Asked {
    std::int64_t offset;
    std::int64_t length;
    // Lets a test compare the full request log with one EXPECT_EQ, which checks order and count as
    // well as the values.
    bool operator==(const Asked&) const = default;
  };
  // What the next requests answer instead of the bytes asked for.
  std::function<void(const Asked&, RangeCompletion&)> answer;

  // The returned function keeps a pointer to this camera, so the camera has to outlive every
  // stream that may still ask. The tests declare it before the stream for that reason.
  RangeRequest request() {
    return [this](std::int64_t offset, std::int64_t length, RangeCompletion completion) {
      {
        // Logged on the caller's thread before the answering thread starts, so the log keeps the
        // order of the calls however the threads are scheduled.
        std::lock_guard lock(mutex_);
        asked_.push_back({offset, length});
      }
      // The lambda is mutable because answer takes the completion by non-const reference and may
      // clear it, which a const capture would not allow.
      threads_.emplace_back([this, offset, length, completion = std::move(completion)]() mutable {
        if (answer) return answer({offset, length}, completion);
        // Nothing is clamped here: offset plus length must stay within bytes_, so a stream that
        // asked past its announced size would run off the vector.
        auto begin = bytes_.begin() + offset;
        completion(std::vector<std::uint8_t>(begin, begin + length), nullptr);
      });
    };
  }
  // Hands out a copy made under the lock, so the caller compares a fixed snapshot.
  std::vector<Asked> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::mutex mutex_;
  std::vector<Asked> asked_;
  std::vector<std::thread> threads_;
};

// Drains the stream until read returns nothing. An error thrown by a read passes through to the
// caller, which lets a test wrap the whole drain in caughtReadError.
std::vector<std::int64_t> chunkSizes(SourceFileStream& stream, std::int64_t count) {
  std::vector<std::int64_t> sizes;
  while (auto chunk = stream.read(count)) sizes.push_back(static_cast<std::int64_t>(chunk->size()));
  return sizes;
}

TEST(RangeStream, AsksForTwiceTheReadInRangesOfTwoMebibytesAndServesTheRestFromThem) {
  auto bytes = patternBytes(5 * MiB);
  FakeCamera camera(bytes);
  RangeStream stream(5 * MiB, std::nullopt, camera.request());
  std::vector<std::uint8_t> read;
  std::vector<std::int64_t> sizes;
  // Five reads cause three requests. Reads 1, 3 and 5 find the buffer empty and ask; reads 2 and 4
  // are served from the second half of a 2 MiB range. The last request is cut to the 1 MiB left in
  // the file.
  while (auto chunk = stream.read(MiB)) {
    sizes.push_back(static_cast<std::int64_t>(chunk->size()));
    read.insert(read.end(), chunk->begin(), chunk->end());
  }
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{MiB, MiB, MiB, MiB, MiB}));
  EXPECT_EQ(camera.asked(), (std::vector<FakeCamera::Asked>{{0, 2 * MiB}, {2 * MiB, 2 * MiB}, {4 * MiB, MiB}}));
  // The sizes alone would not show a range served twice or out of order; the joined bytes do.
  EXPECT_EQ(read, bytes);
}

TEST(RangeStream, AReadLargerThanTheRangeAsksForItAllAndAReadNeverReturnsMoreThanIsBuffered) {
  FakeCamera camera(patternBytes(5'000'000));
  RangeStream stream(5'000'000, std::nullopt, camera.request());
  // Fetches 2 MiB and hands out the first half, which leaves 1 MiB buffered for the next read.
  EXPECT_EQ(stream.read(MiB)->size(), static_cast<std::size_t>(MiB));
  EXPECT_EQ(stream.read(4 * MiB)->size(), static_cast<std::size_t>(MiB));  // the leftover only
  // The buffer is empty now, so the stream asks for the smaller of 4 MiB and what is left:
  // 5,000,000 - 2,097,152 = 2,902,848 bytes. That is more than 2 MiB, so the usual range size is
  // no upper limit.
  EXPECT_EQ(stream.read(4 * MiB)->size(), static_cast<std::size_t>(5'000'000 - 2 * MiB));
  EXPECT_FALSE(stream.read(MiB));
  EXPECT_EQ(camera.asked(), (std::vector<FakeCamera::Asked>{{0, 2 * MiB}, {2 * MiB, 5'000'000 - 2 * MiB}}));
}

// The next request must start where the received bytes end. Had the stream moved on by the 2 MiB
// it asked for, the second request would start at 2 MiB and the bytes from 1 to 2 MiB would be
// lost.
TEST(RangeStream, AShortAnswerMovesTheOffsetByWhatCameAndALongOneIsHandedOutWhole) {
  auto bytes = patternBytes(4 * MiB);
  FakeCamera camera(bytes);
  int answered = 0;
  camera.answer = [&](const FakeCamera::Asked& asked, RangeCompletion& completion) {
    auto begin = bytes.begin() + asked.offset;
    // First 1 MiB of the 2 asked; then 3 MiB where 2 were asked.
    std::int64_t length = ++answered == 1 ? MiB : 3 * MiB;
    // The second answer starts at 1 MiB and runs for 3 MiB, so it ends exactly at the end of the 4
    // MiB vector.
    completion(std::vector<std::uint8_t>(begin, begin + length), nullptr);
  };
  RangeStream stream(4 * MiB, std::nullopt, camera.request());
  // The first read gets the short 1 MiB answer. The second asks again, receives 3 MiB and returns
  // 2 of them, and the third returns the remaining 1 without asking.
  EXPECT_EQ(chunkSizes(stream, 2 * MiB), (std::vector<std::int64_t>{MiB, 2 * MiB, MiB}));
  EXPECT_EQ(camera.asked(), (std::vector<FakeCamera::Asked>{{0, 2 * MiB}, {MiB, 2 * MiB}}));
  EXPECT_EQ(stream.offset(), 4 * MiB);
}

TEST(RangeStream, AnErrorWinsOverBytesAndAnAnswerOfNeitherIsUnreadable) {
  FakeCamera camera(patternBytes(100));
  camera.answer = [](const FakeCamera::Asked&, RangeCompletion& completion) {
    // Bytes and an error arrive together; the bytes are dropped and the exception's text becomes
    // the message of the read error.
    completion(std::vector<std::uint8_t>(10), std::make_exception_ptr(std::runtime_error("The camera was unplugged.")));
  };
  RangeStream failing(100, std::nullopt, camera.request());
  EXPECT_EQ(caughtReadError([&] { failing.read(10); }), SourceFileReaderError::unreadable("The camera was unplugged."));

  camera.answer = [](const FakeCamera::Asked&, RangeCompletion& completion) { completion(std::nullopt, nullptr); };
  RangeStream silent(100, std::nullopt, camera.request());
  EXPECT_EQ(caughtReadError([&] { silent.read(10); }),
            SourceFileReaderError::unreadable("No data and no error were returned."));

  // A device that drops the completion unanswered does not hang the reader.
  ExpectedIssues issues("dropped without being resumed");
  // Assigning null throws the completion away uncalled. The waiting read still returns, with the
  // same error as for an answer of neither, and one issue is reported on the way.
  camera.answer = [](const FakeCamera::Asked&, RangeCompletion& completion) { completion = nullptr; };
  RangeStream dropped(100, std::nullopt, camera.request());
  EXPECT_EQ(caughtReadError([&] { dropped.read(10); }),
            SourceFileReaderError::unreadable("No data and no error were returned."));
  EXPECT_EQ(issues.matched(), 1);
}

TEST(RangeStream, AnEmptyFileNeverAsksAndAnEmptyAnswerEndsTheStream) {
  FakeCamera empty({});
  RangeStream none(0, std::nullopt, empty.request());
  // With an announced size of 0 the end is known without the device, so no request is made.
  EXPECT_FALSE(none.read(MiB));
  EXPECT_TRUE(empty.asked().empty());

  FakeCamera camera(patternBytes(100));
  camera.answer = [](const FakeCamera::Asked&, RangeCompletion& completion) {
    completion(std::vector<std::uint8_t>{}, nullptr);
  };
  RangeStream stream(100, Date::fromSecondsSince1970(5), camera.request());
  // An empty answer counts as the end although 100 bytes were announced. The stream itself raises
  // no error for the shortfall, and it does not ask again, which could go on forever.
  EXPECT_FALSE(stream.read(10));
  EXPECT_EQ(stream.modified(), Date::fromSecondsSince1970(5));
}

class FolderContent : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  RootURL root() const { return RootURL::fromFileSystemPath(temporary_.path().string()); }
  // Only describes a file and creates nothing on disk. The name must be a valid relative path,
  // because the optional is dereferenced unchecked.
  SourceFile file(const std::string& name, std::int64_t byteCount = 0) const {
    return {SourceRoot::folder(root()), *RelativeURL::fromPath(name), byteCount, std::nullopt};
  }

 private:
  testing::TemporaryDirectory temporary_;
};

TEST_F(FolderContent, AFolderFileIsReadThroughItsFileURLWithItsSizeAndDate) {
  fs::create_directories(path("DCIM 100"));
  // The space and the # have to survive the way through a URL, where a bare # would start a
  // fragment. The temporary ofstream closes at the end of the statement, so the bytes are on disk
  // before the file is opened.
  std::ofstream(path("DCIM 100/A #1.JPG"), std::ios::binary) << "abcdefg";
  FolderContentProvider provider;
  auto content = provider.content(file("DCIM 100/A #1.JPG", 7));
  ASSERT_TRUE(content);
  auto stream = content->open();
  EXPECT_EQ(stream->byteCount(), 7);
  // The description made by file() carries no date, so this one can only come from the file on
  // disk.
  EXPECT_TRUE(stream->modified());
  EXPECT_EQ(chunkSizes(*stream, 3), (std::vector<std::int64_t>{3, 3, 1}));
  stream->close();
  // Closing twice must do no harm.
  stream->close();
}

TEST_F(FolderContent, AMissingFileIsUnreadableWithTheSystemsMessage) {
  FolderContentProvider provider;
  // Asking for the content succeeds even though the file is absent; the failure comes only from
  // open().
  auto content = provider.content(file("gone.JPG"));
  EXPECT_EQ(caughtReadError([&] { content->open(); }), SourceFileReaderError::unreadable("No such file or directory"));
}

TEST_F(FolderContent, AFileThatGrewWhileReadIsTruncatedAtTheEnd) {
  std::ofstream(path("a"), std::ios::binary) << "abcd";
  auto stream = FolderContentProvider().content(file("a"))->open();
  // The stream took its size, 4, when it was opened, so the two appended bytes make 6 read against
  // 4 announced. The description says 0 bytes, which shows that the size on disk is the one that
  // counts.
  std::ofstream(path("a"), std::ios::binary | std::ios::app) << "ef";
  EXPECT_EQ(caughtReadError([&] { chunkSizes(*stream, 100); }), SourceFileReaderError::truncated(4, 6));
}

TEST_F(FolderContent, CamerasAreNotFolderFilesAndAGoneRootIsUnavailable) {
  FolderContentProvider provider;
  SourceRoot camera = SourceRoot::camera({"cam-1", "SD1"});
  // For a camera root content() answers with nothing, while requireContent() below turns the same
  // case into an error.
  EXPECT_FALSE(provider.content({camera, *RelativeURL::fromPath("DCIM/A.JPG"), 1, std::nullopt}));
  EXPECT_FALSE(provider.isAvailable(camera));
  EXPECT_TRUE(provider.isAvailable(SourceRoot::folder(root())));
  EXPECT_FALSE(provider.isAvailable(SourceRoot::folder(root().appendingDirectory("ejected"))));
  EXPECT_EQ(caughtReadError([&] { provider.requireContent({camera, *RelativeURL::fromPath("A.JPG"), 1, std::nullopt}); }),
            SourceFileReaderError::unreadable("The source does not hold this file."));
}

// ---------------------------------------------------------------------------
// The source file reader

ContentHash contentHashOf(const std::vector<std::uint8_t>& bytes) { return ContentHash::of(bytes, makeSHA256Hasher()); }

TEST(SourceFileReader, ReadsInChunksAndHashesOnTheWay) {
  auto content = std::make_shared<MemoryContent>(patternBytes(10));
  SourceFileReader reader(content, 4, makeSHA256Hasher());
  EXPECT_EQ(reader.byteCount(), 10);
  std::vector<std::size_t> sizes;
  while (auto chunk = reader.next()) sizes.push_back(chunk->size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 2}));
  EXPECT_TRUE(reader.hasFinalHash());
  EXPECT_FALSE(reader.next());  // the end stays the end, the hash stays
  EXPECT_EQ(reader.contentHash(), contentHashOf(content->bytes()));
  // One opening for the whole test: once the end is reached, the hash comes from the pass already
  // made and not from a second reading.
  EXPECT_EQ(content->log()->opens, 1);
}

TEST(SourceFileReader, AnEmptyFileEndsAtOnceWithTheHashOfNothing) {
  auto content = std::make_shared<MemoryContent>(std::vector<std::uint8_t>{});
  SourceFileReader reader(content, 4, makeSHA256Hasher());
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.contentHash(), contentHashOf({}));
}

TEST(SourceFileReader, BeforeTheEndTheHashComesFromAFreshReadingThatLeavesThisOneWhereItWas) {
  auto content = std::make_shared<MemoryContent>(patternBytes(10));
  SourceFileReader reader(content, 4, makeSHA256Hasher());
  // Stops after 4 of 10 bytes, so there is no final hash yet and contentHash() has to open the
  // content a second time.
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.contentHash(), contentHashOf(content->bytes()));
  EXPECT_EQ(content->log()->opens, 2);
  EXPECT_EQ(content->log()->closes, 1);  // the fresh stream
  EXPECT_EQ(reader.next()->size(), 4u);  // the first stream goes on from byte 4
  EXPECT_EQ(reader.bytesRead(), 8);
}

TEST(SourceFileReader, AStreamEndingShortOrLongIsTruncatedAtTheEnd) {
  auto shortContent = std::make_shared<MemoryContent>(patternBytes(90));
  // Announces 100 bytes while only 90 exist. The reads give 40, 40 and 10, and the short third
  // chunk is no error yet; the sizes are compared when the fourth call meets the end.
  shortContent->announced = 100;
  SourceFileReader reader(shortContent, 40, makeSHA256Hasher());
  reader.next();
  reader.next();
  reader.next();
  EXPECT_EQ(caughtReadError([&] { reader.next(); }), SourceFileReaderError::truncated(100, 90));
  // The hash of the 90 bytes is never handed out as that of the file; asking for it fails in the
  // same way.
  EXPECT_EQ(caughtReadError([&] { reader.contentHash(); }), SourceFileReaderError::truncated(100, 90));

  auto longContent = std::make_shared<MemoryContent>(patternBytes(120));
  longContent->announced = 100;
  SourceFileReader longer(longContent, 1000, makeSHA256Hasher());
  // A single read returns all 120 bytes, past the announced 100, and the surplus is again told
  // only at the end.
  longer.next();
  EXPECT_EQ(caughtReadError([&] { longer.next(); }), SourceFileReaderError::truncated(100, 120));
}

TEST(SourceFileReader, ConfirmingReadsTheSourceAgainAndTellsAChangedOne) {
  auto content = std::make_shared<MemoryContent>(patternBytes(10));
  SourceFileReader reader(content, 4, makeSHA256Hasher());
  while (reader.next()) {
  }
  std::vector<CopyProgress> progress;
  // Reads the content afresh in the reader's chunk size and reports each chunk by its own size, 4,
  // 4 and 2, not as a running total.
  reader.confirmUnchanged(reader.contentHash(), [&](const CopyProgress& p) { progress.push_back(p); });
  EXPECT_EQ(progress, (std::vector<CopyProgress>{CopyProgress::sourceRead(4), CopyProgress::sourceRead(4),
                                                 CopyProgress::sourceRead(2)}));
  EXPECT_EQ(content->log()->closes, 1);

  // Flips one bit after the first pass. The reader keeps the hash of the old bytes, so the fresh
  // reading no longer matches it. The null callback shows that progress is optional.
  content->bytes()[3] ^= 1;
  EXPECT_EQ(caughtReadError([&] { reader.confirmUnchanged(reader.contentHash(), nullptr); }), SourceFileReaderError::unstable());
  // The confirming stream is closed on the failing path too, which takes the count from 1 to 2.
  EXPECT_EQ(content->log()->closes, 2);
}

TEST(SourceFileReader, ConfirmingStopsWhenTheTaskIsCancelledAfterTheFirstChunk) {
  auto content = std::make_shared<MemoryContent>(patternBytes(10));
  SourceFileReader reader(content, 4, makeSHA256Hasher());
  std::stop_source stop;
  stop.request_stop();
  std::int64_t before = content->log()->bytesRead;
  // The stop token reaches confirmUnchanged through withStopToken, not as an argument. It was
  // stopped beforehand, yet one chunk of 4 bytes is read, because the check comes after the chunk.
  withStopToken(stop.get_token(), [&] {
    EXPECT_EQ(caughtReadError([&] { reader.confirmUnchanged(contentHashOf(content->bytes()), nullptr); }),
              SourceFileReaderError::cancelled());
  });
  EXPECT_EQ(content->log()->bytesRead - before, 4);
  EXPECT_EQ(content->log()->closes, 1);
}

TEST(SourceFileReader, AContentThatCanNoLongerBeOpenedIsUnreadableWhenReadAgain) {
  testing::TemporaryDirectory folder;
  fs::path file = folder.path() / "IMG.JPG";
  std::ofstream(file, std::ios::binary) << "abcdefgh";
  auto content = std::make_shared<FileContent>(URL::fileURL(file.string()));
  SourceFileReader reader(content, 4, makeSHA256Hasher());
  // Leaves the reader halfway, at 4 of 8 bytes, so the hash is not final and contentHash() must
  // open the file again by its path.
  reader.next();
  fs::remove(file);
  EXPECT_EQ(caughtReadError([&] { reader.contentHash(); }), SourceFileReaderError::unreadable("No such file or directory"));
  // The hash passed in is the right one, but opening fails before anything can be compared.
  EXPECT_EQ(caughtReadError([&] { reader.confirmUnchanged(contentHashOf(bytesOf("abcdefgh")), nullptr); }),
            SourceFileReaderError::unreadable("No such file or directory"));
}

}  // namespace
}  // namespace pelora
