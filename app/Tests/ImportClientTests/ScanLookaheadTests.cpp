/*
 * Feeds hand-made scan events into a ScanLookahead through an AsyncStream's continuation and
 * checks what comes out, both when it reads ahead and when it takes events straight from the scan.
 * Reading ahead happens at its own pace, so the tests poll until the expected number of events is
 * visible before they assert on it. The consumer's view is checked three ways: next(), which hands
 * events out, upcoming(), which only shows them, and newlyProduced(), which tells each one once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ImportClient/Sources/ScanLookahead.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

// Nothing here creates these files: the path only serves to tell one event from another.
ScanEvent found(const std::string& path) {
  return ScanEvent::found({AbsoluteURL::fromFileSystemPath(path), UTType::jpeg()});
}

// Waits (up to 10 s) until `lookahead` sees `count` events ahead.
std::vector<ScanEvent> upcomingOnce(const ScanLookahead& lookahead, std::size_t count) {
  // On a timeout this falls through with fewer events, so a stalled look-ahead fails the caller's
  // comparison and does not hang the test.
  for (int i = 0; i < 10000 && lookahead.upcoming(count).size() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return lookahead.upcoming(count);
}

TEST(ScanLookahead, HandsOutTheEventsInOrderThenTheScansErrorAndShowsThoseAlreadyProduced) {
  for (const bool looksAhead : {true, false}) {
    SCOPED_TRACE(looksAhead ? "looking ahead" : "straight from the scan");
    auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
    ScanLookahead lookahead(stream, looksAhead);
    continuation.yield(found("/Card/A.JPG"));
    EXPECT_EQ(lookahead.next(), found("/Card/A.JPG"));
    continuation.yield(ScanEvent::commit());
    continuation.yield(found("/Card/B.JPG"));
    // Looking does not consume: the commit and B shown here are still handed out by next() below.
    if (looksAhead) {
      EXPECT_EQ(upcomingOnce(lookahead, 2), (std::vector<ScanEvent>{ScanEvent::commit(), found("/Card/B.JPG")}));
      EXPECT_EQ(lookahead.upcoming(1), std::vector<ScanEvent>{ScanEvent::commit()});
    } else {
      EXPECT_TRUE(lookahead.upcoming(2).empty());
    }
    // The scan fails while two events are still waiting, so the error has to queue behind them.
    continuation.finish(std::make_exception_ptr(std::runtime_error("the folder went away")));
    EXPECT_EQ(lookahead.next(), ScanEvent::commit());
    EXPECT_EQ(lookahead.next(), found("/Card/B.JPG"));
    // The error is thrown once; after it the scan counts as ended and gives nullopt.
    EXPECT_THROW(lookahead.next(), std::runtime_error);
    EXPECT_EQ(lookahead.next(), std::nullopt);
  }
}

TEST(ScanLookahead, TellsEachEventProducedAheadOnceAndNoneItHandedOut) {
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  ScanLookahead lookahead(stream, true);
  for (const char* name : {"/Card/A.JPG", "/Card/B.JPG", "/Card/C.JPG"}) continuation.yield(found(name));
  // All three must be in before A is taken, or B and C might not yet be there to tell.
  ASSERT_EQ(upcomingOnce(lookahead, 3).size(), 3u);
  EXPECT_EQ(lookahead.next(), found("/Card/A.JPG"));
  EXPECT_EQ(lookahead.newlyProduced(), (std::vector<ScanEvent>{found("/Card/B.JPG"), found("/Card/C.JPG")}));
  EXPECT_TRUE(lookahead.newlyProduced().empty()) << "told once";
  continuation.yield(found("/Card/D.JPG"));
  continuation.yield(found("/Card/E.JPG"));
  // B and C are still waiting, and D and E join them: four.
  ASSERT_EQ(upcomingOnce(lookahead, 4).size(), 4u);
  EXPECT_EQ(lookahead.next(), found("/Card/B.JPG"));
  EXPECT_EQ(lookahead.next(), found("/Card/C.JPG"));
  EXPECT_EQ(lookahead.next(), found("/Card/D.JPG"));
  EXPECT_EQ(lookahead.newlyProduced(), std::vector<ScanEvent>{found("/Card/E.JPG")})
      << "D was handed out before it was told";
  continuation.finish();

  auto [direct, directContinuation] = AsyncStream<ScanEvent>::makeStream();
  ScanLookahead straight(direct, false);
  directContinuation.yield(found("/Card/A.JPG"));
  EXPECT_TRUE(straight.newlyProduced().empty()) << "nothing is seen ahead straight from the scan";
  directContinuation.finish();
}

TEST(ScanLookahead, EndingItEndsTheScan) {
  for (const bool looksAhead : {true, false}) {
    SCOPED_TRACE(looksAhead ? "looking ahead" : "straight from the scan");
    auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // The handler holds its own share of the flag, whenever it runs.
    continuation.onTermination([ended](AsyncStreamTermination) { *ended = true; });
    {
      // The stream is moved in, so that leaving this scope gives up the reader's side of the scan.
      ScanLookahead lookahead(std::move(stream), looksAhead);
      continuation.yield(found("/Card/A.JPG"));
      EXPECT_EQ(lookahead.next(), found("/Card/A.JPG"));
    }
    for (int i = 0; i < 10000 && !*ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(*ended) << "the scan's producer is never told to stop";
  }
}

}  // namespace
}  // namespace pelora
