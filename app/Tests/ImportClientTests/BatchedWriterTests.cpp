/*
 * Runs BatchedWriter against a test database on a clock that the tests advance by hand, with an
 * interval of 500 ms. A piece goes in through a task whose write() returns or throws only once its
 * batch has been dealt with, so a test hands pieces in, advances the clock and then asks each task
 * how it ended. A batch that was stored also passes its results to the callback given to make(),
 * which collects them in a locked list. The tests compare these three views: the callers, the rows
 * and the flushed batches.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "ImportClient/Internal/BatchedWriter.h"
#include "ImportTestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// Not a DatabaseError, so the tests can tell a piece's own failure from a transaction that fails
// at commit.
struct PieceFailure : std::runtime_error {
  PieceFailure() : std::runtime_error("piece failed") {}
};

class BatchedWriterTest : public testing::ImportDatabaseTest {
 protected:
  BatchedWriterTest() {
    database.write([](Connection& c) {
      c.execute("CREATE TABLE pieces (value INTEGER)");
      c.execute("CREATE TABLE parents (id INTEGER PRIMARY KEY)");
      // Being deferred, the reference lets a child without a parent be inserted and makes the
      // commit fail instead.
      c.execute("CREATE TABLE children (parent INTEGER REFERENCES parents(id) DEFERRABLE INITIALLY DEFERRED)");
    });
    writer = inContext([&] {
      return BatchedWriter<int>::make(500ms, [this](std::vector<int> results) {
        // One entry per flush keeps the batch borders visible: {{1, 2}, {3}} is two flushes, {{1,
        // 2, 3}} is one.
        flushes.withValue([&](auto& all) { all.push_back(std::move(results)); });
      });
    });
  }

  // Hands in a piece that stores `value`, from a task of its own; waits
  // until the writer holds it.
  // `rollsBack`: the piece fails as SQLite does when it rolls the whole
  // transaction back itself (a full disk, an I/O error).
  Task<void> hand(int value, bool fails = false, bool rollsBack = false) {
    auto task = inContext([&] {
      return Task<void>([writer = writer, value, fails, rollsBack] {
        writer->write([value, fails, rollsBack](Connection& c) {
          c.execute("INSERT INTO pieces (value) VALUES (?)", value);
          // Ends the transaction from inside the piece, which also discards the rows of the pieces
          // before it.
          if (rollsBack) c.execute("ROLLBACK");
          if (fails || rollsBack) throw PieceFailure();
          return value;
        });
      });
    });
    // Settling after each piece fixes their order in the batch, and starts the interval before the
    // test next advances the clock.
    settle();
    return task;
  }
  std::vector<std::vector<int>> flushed() { return flushes.value(); }
  std::int64_t stored() { return count("SELECT count(*) FROM pieces"); }

  std::shared_ptr<BatchedWriter<int>> writer;
  LockIsolated<std::vector<std::vector<int>>> flushes;
};

TEST_F(BatchedWriterTest, OnePieceIsWrittenOneIntervalLater) {
  auto caller = hand(1);
  advance(499ms);
  EXPECT_EQ(stored(), 0);
  EXPECT_FALSE(caller.isFinished());
  advance(1ms);
  EXPECT_TRUE(caller.isFinished());
  // Would rethrow if the write had failed.
  caller.value();
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1}}));
}

TEST_F(BatchedWriterTest, APieceWhoseFailureEndedTheTransactionFailsTheWholeFlush) {
  auto a = hand(1);
  auto b = hand(2, false, true);
  auto c = hand(3);
  advance(500ms);
  EXPECT_THROW(a.value(), PieceFailure) << "its write was rolled back with the transaction";
  EXPECT_THROW(b.value(), PieceFailure);
  // With the transaction gone, SQLite would commit an insert of 3 by itself, and stored() would be
  // 1.
  EXPECT_THROW(c.value(), PieceFailure) << "it must not commit on its own";
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(flushed().empty());
}

TEST_F(BatchedWriterTest, PiecesOfOneIntervalShareOneTransaction) {
  auto a = hand(1);
  advance(100ms);
  auto b = hand(2);
  auto c = hand(3);
  // The interval counts from the first piece: 100 + 400 ms is 500 for a, while b and c have waited
  // only 400.
  advance(400ms);
  a.value(), b.value(), c.value();
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1, 2, 3}}));
  EXPECT_EQ(stored(), 3);
}

// Hurried, the writer stores the batch that waits at once; with none
// waiting, the next piece alone, the one after it waiting a whole interval.
TEST_F(BatchedWriterTest, AHurriedWriterStoresWithoutWaitingOutTheInterval) {
  auto a = hand(1);
  auto b = hand(2);
  writer->hurry();
  settle();
  EXPECT_TRUE(a.isFinished() && b.isFinished()) << "the waiting batch is written at once";
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1, 2}}));

  writer->hurry();
  auto c = hand(3);
  settle();
  EXPECT_TRUE(c.isFinished()) << "hurried with nothing waiting: the next piece is written at once";
  auto d = hand(4);
  advance(499ms);
  EXPECT_FALSE(d.isFinished()) << "the one after it waits its interval";
  advance(1ms);
  a.value(), b.value(), c.value(), d.value();
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1, 2}, {3}, {4}}));
  EXPECT_EQ(stored(), 4);
}

TEST_F(BatchedWriterTest, AFailingPieceIsUndoneAloneAndOnlyItsCallerSeesTheError) {
  auto a = hand(1);
  // This piece inserts its row before it throws, so finding no row with value 2 later shows an
  // undo, not a skipped insert.
  auto b = hand(2, true);
  auto c = hand(3);
  advance(500ms);
  EXPECT_NO_THROW(a.value());
  EXPECT_THROW(b.value(), PieceFailure);
  EXPECT_NO_THROW(c.value());
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1, 3}}));
  EXPECT_EQ(count("SELECT count(*) FROM pieces WHERE value = 2"), 0);
  EXPECT_EQ(stored(), 2);
}

TEST_F(BatchedWriterTest, APieceHandedInDuringAFlushStartsTheNextInterval) {
  LockIsolated<std::optional<Task<void>>> late;
  auto first = inContext([&] {
    return Task<void>([&, writer = writer] {
      writer->write([&, writer](Connection& c) {
        c.execute("INSERT INTO pieces (value) VALUES (1)");
        // Handed in while this transaction runs.
        late.setValue(Task<void>([writer] {
          // Needs its own task: write() waits for its piece's flush, and the code here is still
          // part of the current one.
          writer->write([](Connection& c) {
            c.execute("INSERT INTO pieces (value) VALUES (2)");
            return 2;
          });
        }));
        return 1;
      });
    });
  });
  settle();
  advance(500ms);
  first.value();
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1}}));
  EXPECT_EQ(clock->sleeperCount(), 1u) << "the late piece waits a full interval of its own";
  advance(499ms);
  EXPECT_EQ(stored(), 1);
  advance(1ms);
  // The first value() reads the optional out of the lock, the second waits for the task in it.
  late.value()->value();
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{1}, {2}}));
}

TEST_F(BatchedWriterTest, AFailingTransactionReachesEveryCallerAndFlushesNothing) {
  auto orphan = inContext([&] {
    return Task<void>([writer = writer] {
      writer->write([](Connection& c) {
        // The parents table is empty, so the insert passes and the commit fails, taking the valid
        // piece 2 down with it.
        c.execute("INSERT INTO children (parent) VALUES (42)");  // checked at commit
        return 1;
      });
    });
  });
  settle();
  auto other = hand(2);
  advance(500ms);
  EXPECT_THROW(orphan.value(), DatabaseError);
  EXPECT_THROW(other.value(), DatabaseError);
  EXPECT_TRUE(flushed().empty());
  EXPECT_EQ(stored(), 0);

  // The writer goes on with later batches.
  auto later = hand(3);
  advance(500ms);
  later.value();
  EXPECT_EQ(flushed(), (std::vector<std::vector<int>>{{3}}));
}

}  // namespace
}  // namespace pelora
