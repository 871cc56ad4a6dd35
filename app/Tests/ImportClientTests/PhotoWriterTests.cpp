/*
 * Drives PhotoWriter with made-up images and a test clock and reads the resulting rows back from
 * the project database. Images handed to add() collect as pending photos, and a commit writes them
 * in one transaction once enough time has passed or enough are waiting. The tests follow an image
 * through that path: duplicates, partners joining a photo, another batch writing the same file,
 * cancellation and a full database. The last fixture skips the writer and calls the commit
 * transaction directly to check roles, primary images and folders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportTestSupport.h"
#include "Logging/Logger.h"
#include "ProjectModel/ProjectGroup.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<std::int64_t>;

const RootURL kFolder = RootURL::fromFileSystemPath("/photos/trip");

ImageKey fileKey(const std::string& name) { return ImageKey::file(AbsoluteURL::fromPath(name, kFolder)); }

// The location carries the folder as a new import folder, so each image asks for the same folder
// to be registered. No file is created, as the writer is only handed descriptions of images.
FoundImage file(const std::string& name, const UTType& type, std::optional<RootURL> arrivalFolder = std::nullopt) {
  return FoundImage{fileKey(name),
                    NewImportedImage{.location = NewImageLocation::file(kFolder, *RelativeURL::fromPath(name),
                                                                        {NewImportFolder{kFolder, std::nullopt}}),
                                     .contentType = type,
                                     .originalFileName = name},
                    std::move(arrivalFolder)};
}
// These share a base name and differ in extension and type. The tests do not rely on names for
// pairing: they pass the partner's key to add(), or put the images into one pending entry.
FoundImage jpeg(const std::string& name) { return file(name + ".jpg", UTType::jpeg()); }
FoundImage raw(const std::string& name) { return file(name + ".dng", UTType("com.adobe.raw-image")); }
FoundImage heic(const std::string& name) { return file(name + ".heic", UTType::heic()); }

class PhotoWriterTest : public testing::ImportDatabaseTest {
 protected:
  std::int64_t batch = insertBatch();

  // Writers made here share `arrivals` and add to the same `firsts`. The callback captures `this`,
  // so a writer must not outlive its test. The null argument is the recording, which these tests
  // do without.
  PhotoWriter makeWriter(std::optional<std::int64_t> group = std::nullopt) {
    return inContext([&] {
      return PhotoWriter(1, batch, group, nullptr, arrivals, [this](std::int64_t item) { firsts.push_back(item); });
    });
  }
  std::int64_t items() { return count("SELECT count(*) FROM projectItems"); }
  std::int64_t importItems() { return count("SELECT count(*) FROM importItems"); }
  // (file name, role) of the images of `item`, in image id order.
  std::vector<std::tuple<std::string, std::string>> imagesOf(std::int64_t item) {
    return database.read([&](Connection& c) {
      return c.fetchAll<std::tuple<std::string, std::string>>(
          "SELECT i.originalFileName, coalesce(p.role, 'NULL') FROM projectImages p JOIN importItems i ON "
          "i.id = p.importItemId WHERE p.projectItemId = ? ORDER BY p.id",
          item);
    });
  }
  // The joins drop an item that has no primary image, and the result is dereferenced unchecked, so
  // the item must have one.
  std::string primaryOf(std::int64_t item) {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::string>(
          "SELECT i.originalFileName FROM projectItems pi JOIN projectImages p ON p.id = pi.primaryImageId "
          "JOIN importItems i ON i.id = p.importItemId WHERE pi.id = ?",
          item);
    });
  }
  Ids itemIds() {
    return database.read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT id FROM projectItems ORDER BY id"); });
  }

  std::shared_ptr<ArrivalFolders> arrivals = std::make_shared<ArrivalFolders>();
  Ids firsts;
};

TEST_F(PhotoWriterTest, TheFirstPhotoCommitsAtOnceAndTheNextWaitsForTheInterval) {
  auto writer = makeWriter();
  // Nothing was committed before, so there is no interval to wait for.
  writer.add({jpeg("a")});
  EXPECT_EQ(items(), 1);
  EXPECT_EQ(firsts, itemIds());
  advance(499ms);
  // At 499 ms the interval is not over, so b stays pending and the count stays at 1.
  writer.add({jpeg("b")});
  EXPECT_EQ(items(), 1);
  EXPECT_EQ(writer.pending().size(), 1u);
  advance(1ms);
  // At 500 ms adding c writes b along with it: 1 + 2 = 3 items.
  writer.add({jpeg("c")});
  EXPECT_EQ(items(), 3) << "0.5 s after the last commit ended, the next add commits";
  EXPECT_EQ(firsts.size(), 1u) << "the first-photo callback runs once";
  EXPECT_EQ(writer.written().imported, (std::vector<ImageKey>{fileKey("a.jpg"), fileKey("b.jpg"), fileKey("c.jpg")}));
}

TEST_F(PhotoWriterTest, TheTwentyFifthPendingPhotoCommits) {
  auto writer = makeWriter();
  writer.add({jpeg("first")});
  // The clock stands still here, so only the number of waiting photos can cause a commit. 24 are
  // not enough.
  for (int i = 0; i < 24; ++i) writer.add({jpeg("p" + std::to_string(i))});
  EXPECT_EQ(items(), 1);
  EXPECT_EQ(writer.pending().size(), 24u);
  writer.add({jpeg("p24")});
  // The 25 pending photos and the one committed at the start.
  EXPECT_EQ(items(), 26);
  EXPECT_TRUE(writer.pending().empty());
}

TEST_F(PhotoWriterTest, TheSameImageTwiceIsWrittenOnce) {
  auto writer = makeWriter();
  writer.add({jpeg("a")});
  writer.add({jpeg("a")});
  writer.add({jpeg("b")});
  // b is already pending on its own. Naming a as its partner the second time neither writes it
  // again nor moves it into a's photo, so two items remain.
  writer.add({jpeg("b")}, {fileKey("a.jpg")});
  writer.commit();
  EXPECT_EQ(importItems(), 2);
  EXPECT_EQ(items(), 2);
}

TEST_F(PhotoWriterTest, ARawJoinsTheItemOfItsCommittedJpeg) {
  auto writer = makeWriter();
  writer.add({jpeg("a")});
  // The partner is no longer pending but in the database, so the raw must be added to the stored
  // item instead of forming a new one.
  writer.add({raw("a")}, {fileKey("a.jpg")});
  writer.commit();
  ASSERT_EQ(items(), 1);
  auto item = itemIds().front();
  // The JPEG's role follows from its company: alone it has none, as RolesAndPrimaryImages shows,
  // and next to a raw it becomes "sooc". The join therefore updates a stored image too and hands
  // the primary place to the raw.
  EXPECT_EQ(imagesOf(item), (std::vector<std::tuple<std::string, std::string>>{{"a.jpg", "sooc"}, {"a.dng", "raw"}}));
  EXPECT_EQ(primaryOf(item), "a.dng");
  EXPECT_EQ(writer.committedPhotos().at(item).size(), 2u);
}

TEST_F(PhotoWriterTest, AnImageJoiningAStoredItemKeepsItsRatingAndGetsNoGroupRow) {
  auto group = database.write([](Connection& c) { return insert(c, ProjectGroup::Draft{.projectId = 1, .name = "G"}); });
  auto earlier = makeWriter();
  earlier.add({jpeg("a")}, {}, {}, XMPRating::three);
  // Relies on the first add() committing at once; without that the map would be empty.
  auto stored = earlier.committedPhotos().begin()->second;
  auto item = stored.front().projectItemId;

  auto writer = makeWriter(group);
  // This writer did not write a.jpg itself, so it is given the stored images to know which item
  // the partner belongs to. The one star passed here must not replace the three stars already
  // stored.
  writer.add({raw("a")}, {fileKey("a.jpg")}, stored, XMPRating::one);
  writer.add({jpeg("b")});
  writer.commit();
  EXPECT_EQ(items(), 2);
  EXPECT_EQ(count("SELECT rating FROM projectItems WHERE id = " + std::to_string(item)), 3);
  EXPECT_EQ(primaryOf(item), "a.dng");
  EXPECT_EQ(count("SELECT count(*) FROM projectGroupsItems WHERE projectItemId = " + std::to_string(item)), 0);
  EXPECT_EQ(count("SELECT count(*) FROM projectGroupsItems"), 1) << "the new photo joins the group";
}

TEST_F(PhotoWriterTest, UnreadableImagesAreListedOnceAndClearedWhenAdded) {
  LogCapture logs;
  auto writer = makeWriter();
  writer.markUnreadable(fileKey("a.jpg"), "broken");
  // The repeat is neither listed nor logged again, which the count of one below confirms.
  writer.markUnreadable(fileKey("a.jpg"), "broken");
  writer.markUnreadable(fileKey("b.jpg"), "gone");
  EXPECT_EQ(writer.written().unreadable, (std::vector<ImageKey>{fileKey("a.jpg"), fileKey("b.jpg")}));
  auto lines = logs.messages("PhotoEditor", "Importing");
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "ImportBatch " + std::to_string(batch) + " unreadable file(file:///photos/trip/a.jpg): broken"),
            1);
  writer.add({jpeg("a")});
  EXPECT_EQ(writer.written().unreadable, (std::vector<ImageKey>{fileKey("b.jpg")}));
  // Once an image has been added, a later failure to read it cannot put it back on the list.
  writer.markUnreadable(fileKey("a.jpg"), "again");
  EXPECT_EQ(writer.written().unreadable, (std::vector<ImageKey>{fileKey("b.jpg")})) << "a seen key stays readable";
}

TEST_F(PhotoWriterTest, AlreadyImportedImagesCountPerImage) {
  auto writer = makeWriter();
  // Both images belong to project item 7. The list gets one entry per image, hence 7 twice, and
  // the repeated call for `a` adds none.
  StoredImage a{fileKey("a.jpg"), UTType::jpeg(), 1, 1, 7}, b{fileKey("a.dng"), UTType::rawImage(), 2, 2, 7};
  writer.markAlreadyImported(a);
  writer.markAlreadyImported(b);
  writer.markAlreadyImported(a);
  EXPECT_EQ(writer.written().alreadyImported, (Ids{7, 7}));
  EXPECT_TRUE(writer.records().empty()) << "records are kept only for a recording";
}

// Two batches adding the same files: what one wrote after the other's
// source had looked is not written again by the other. It counts there as
// already imported, and a new partner of it joins its photo.
TEST_F(PhotoWriterTest, FilesAnotherBatchWroteMeanwhileAreAlreadyImportedAndTheirPartnersJoinThem) {
  const auto otherBatch = insertBatch();
  auto other = inContext([&] { return PhotoWriter(1, otherBatch, std::nullopt, nullptr, arrivals, {}); });
  auto writer = makeWriter();
  writer.add({jpeg("x")});  // committed at once; the next photos wait for the interval
  // The raw and its JPEG form one pending photo, so two entries hold three images.
  writer.add({raw("a")});
  writer.add({jpeg("a")}, {fileKey("a.dng")});
  writer.add({jpeg("b")});
  ASSERT_EQ(writer.pending().size(), 2u) << "a.dng with a.jpg, and b.jpg";

  other.add({raw("a")});
  other.add({jpeg("b")});
  // a.dng was committed by its own add, being this writer's first photo. b.jpg was still waiting
  // and needs this call.
  other.commit();
  const auto rawItem = other.committed().at(fileKey("a.dng"));
  const auto jpegItem = other.committed().at(fileKey("b.jpg"));

  // Neither file was stored when it was added here, so the check for existing files has to happen
  // within the commit as well.
  writer.commit();
  EXPECT_EQ(importItems(), 4) << "x.jpg, a.dng, b.jpg, a.jpg: each file once";
  EXPECT_EQ(items(), 3);
  // a.dng was written by the other batch and a.jpg by this one, yet they share an item: the
  // pending photo was split and its new half joined the stored one.
  EXPECT_EQ(imagesOf(rawItem), (std::vector<std::tuple<std::string, std::string>>{{"a.dng", "raw"}, {"a.jpg", "sooc"}}));
  EXPECT_EQ(primaryOf(rawItem), "a.dng");
  EXPECT_EQ(writer.written().imported, (std::vector<ImageKey>{fileKey("x.jpg"), fileKey("a.jpg")}));
  EXPECT_EQ(writer.written().alreadyImported, (Ids{rawItem, jpegItem}));
  // The writer takes over the other batch's item for this key. That lets b.heic find the photo of
  // b.jpg further down.
  EXPECT_EQ(writer.committed().at(fileKey("a.dng")), rawItem);
  EXPECT_EQ(writer.committedPhotos().at(rawItem).size(), 2u);

  // A partner found later still joins the photo the other batch wrote.
  advance(1s);
  // The second that passed is longer than the interval, so this add commits without a call to
  // commit().
  writer.add({heic("b")}, {fileKey("b.jpg")});
  EXPECT_EQ(imagesOf(jpegItem), (std::vector<std::tuple<std::string, std::string>>{{"b.jpg", "sooc"}, {"b.heic", "NULL"}}));
  EXPECT_EQ(items(), 3);
}

TEST_F(PhotoWriterTest, ADeletedBatchMakesTheNextCommitACancellation) {
  auto writer = makeWriter();
  writer.add({jpeg("a")});
  writer.add({jpeg("b")});
  // Deleting the batch also removes the import item of a.jpg, as the count of zero shows.
  database.write([&](Connection& c) { c.execute("DELETE FROM imports WHERE id = ?", batch); });
  EXPECT_THROW(writer.commit(), CancellationError);
  EXPECT_EQ(importItems(), 0) << "the first photo went with its batch, the second was never written";
  // The pending photos are dropped although the commit threw, so a later commit will not try them
  // again.
  EXPECT_TRUE(writer.pending().empty());
}

TEST_F(PhotoWriterTest, ACancelledTaskAddsNothing) {
  auto writer = makeWriter();
  std::stop_source stop;
  stop.request_stop();
  withStopToken(stop.get_token(), [&] { EXPECT_THROW(writer.add({jpeg("a")}), CancellationError); });
  // Cancellation has to be noticed before the key is marked as seen. Otherwise the add of the same
  // image below would be taken for a duplicate and dropped.
  EXPECT_TRUE(writer.seen().empty());
  writer.add({jpeg("a")});
  writer.add({jpeg("b")});
  // Writes b although the token is already stopped, so photos found before the cancellation are
  // not lost.
  withStopToken(stop.get_token(), [&] { writer.commitIgnoringCancellation(); });
  EXPECT_EQ(importItems(), 2);
  // Two rows are stored but one is listed, so after a cancelled commit written() is not a full
  // account of the database.
  EXPECT_EQ(writer.written().imported.size(), 1u) << "what the cancelled commit wrote is not added";
}

TEST_F(PhotoWriterTest, AFullDatabaseEndsAddWithACommitErrorAndStoresNothing) {
  auto writer = makeWriter();
  writer.add({jpeg("a")});
  database.writeWithoutTransaction([](Connection& c) {
    auto pages = *c.fetchOne<std::int64_t>("PRAGMA page_count");
    c.fetchOne<std::int64_t>("PRAGMA max_page_count = " + std::to_string(pages));
  });
  advance(1s);
  auto big = jpeg("b");
  // Even with SQLite's largest page size of 65536 bytes, 200000 characters need more than three
  // pages, so free space in existing pages cannot hold them.
  big.image.originalFileName = std::string(200000, 'x');
  try {
    writer.add({big});
    FAIL() << "the commit should have failed";
  } catch (const PhotoWriterCommitError& error) {
    EXPECT_NE(std::string(error.what()).find("full"), std::string::npos) << error.what();
    // The original database error travels inside the commit error as an exception pointer and can
    // be thrown again with its type intact.
    EXPECT_THROW(std::rethrow_exception(error.underlying), DatabaseError);
  }
  EXPECT_EQ(importItems(), 1);
  EXPECT_EQ(items(), 1);
  // The key was marked as seen before the commit, and the failure does not undo that.
  EXPECT_TRUE(writer.seen().contains(big.key));
}

TEST_F(PhotoWriterTest, ArrivalFoldersAreNotedForNewItems) {
  auto writer = makeWriter();
  writer.add({file("a.jpg", UTType::jpeg(), kFolder)});
  writer.add({jpeg("b")});
  writer.commit();
  auto noted = arrivals->value();
  // Only a.jpg came with an arrival folder. b.jpg came without and leaves no entry.
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted.begin()->second, kFolder);
}

// The commit transaction on its own.
class CommitTransactionTest : public PhotoWriterTest {
 protected:
  // Runs inside a single write with no interval, no limit on the count and no check for seen keys.
  // The result has one list per pending entry, in the same order.
  std::vector<CommittedPhoto> commit(std::vector<PhotoWriter::Pending> pending) {
    return database.write([&](Connection& c) { return writePending(c, pending, 1, batch, std::nullopt, *arrivals, nullptr, {}); });
  }
};

TEST_F(CommitTransactionTest, RolesAndPrimaryImages) {
  // Three combinations: a JPEG with a HEIC, a JPEG alone, and a JPEG with a raw.
  auto lists = commit({PhotoWriter::Pending{.images = {jpeg("a"), heic("a")}},
                       PhotoWriter::Pending{.images = {jpeg("lone")}},
                       PhotoWriter::Pending{.images = {jpeg("c"), raw("c")}}});
  ASSERT_EQ(lists.size(), 3u);
  auto pair = lists[0].written.front().projectItemId, lone = lists[1].written.front().projectItemId,
       rawPair = lists[2].written.front().projectItemId;
  // The JPEG takes "sooc", so the HEIC is stored without a role. With no raw in the photo the JPEG
  // is also the primary image.
  EXPECT_EQ(imagesOf(pair), (std::vector<std::tuple<std::string, std::string>>{{"a.jpg", "sooc"}, {"a.heic", "NULL"}}))
      << "a photo holds each role once";
  EXPECT_EQ(primaryOf(pair), "a.jpg");
  EXPECT_EQ(imagesOf(lone), (std::vector<std::tuple<std::string, std::string>>{{"lone.jpg", "NULL"}}));
  EXPECT_EQ(primaryOf(lone), "lone.jpg");
  // The raw becomes primary although it comes second in the entry.
  EXPECT_EQ(primaryOf(rawPair), "c.dng");
  EXPECT_EQ(count("SELECT count(*) FROM projectItems WHERE rating = 0"), 3) << "no rating is no stars";
  EXPECT_EQ(lists[0].written[1].key, fileKey("a.heic"));
  EXPECT_EQ(lists[0].written[1].projectItemId, pair);
}

TEST_F(CommitTransactionTest, TwoEntriesInOneNewFolderRegisterItOnce) {
  // Both entries bring the same new folder. The second must find the row the first has just
  // written in this transaction.
  commit({PhotoWriter::Pending{.images = {jpeg("a")}}, PhotoWriter::Pending{.images = {jpeg("b")}}});
  EXPECT_EQ(count("SELECT count(*) FROM importFolders"), 1);
  EXPECT_EQ(count("SELECT count(DISTINCT importFolderId) FROM importItems"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'notStarted' AND dataVersion = 2"), 2);
}

TEST_F(CommitTransactionTest, ABatchThatLeftItsUnfinishedStatesCancelsTheCommit) {
  // Moves the batch on to a state in which it no longer takes new photos. The row still exists, so
  // the commit has to look at its status and not just at its presence.
  database.write([&](Connection& c) { c.execute("UPDATE imports SET status = 'processing' WHERE id = ?", batch); });
  EXPECT_THROW(commit({PhotoWriter::Pending{.images = {jpeg("a")}}}), CancellationError);
  EXPECT_EQ(items(), 0);
}

}  // namespace
}  // namespace pelora
