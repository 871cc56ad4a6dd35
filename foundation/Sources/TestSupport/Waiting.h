// Waiting in a test for what it needs, with a bound, never for a number of
// turns: work that other threads finish (a database's re-fetch, an effect
// on the task pool) reaches the main queue when it is done, not within a
// count of turns, least of all on a busy machine.
//
//   ASSERT_TRUE(testing::turnUntil([&] { return !view->rows().empty(); }, deliver, queue));
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pelora {
class TestScheduler;
}

namespace pelora::testing {

// Runs `turn` (what hands waiting work on: the main queue, the toolkit's
// events; nothing, for work that goes on by itself, such as another
// process) until `done` holds, at most until `limit` has passed. Between
// turns it waits for `queue` (the test main queue, when given) to hold a
// job, a few milliseconds at most, or else a millisecond, rather than
// sleeping or spinning. Answers whether `done` held.
bool turnUntil(const std::function<bool()>& done, const std::function<void()>& turn,
               const std::shared_ptr<TestScheduler>& queue = nullptr,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace pelora::testing
