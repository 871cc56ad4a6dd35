/*
 * Checks a broadcast channel for toast events and the values sent over it. A client from makeBus
 * passes what it is sent to the streams its publisher calls have handed out so far, and a stream
 * is read with next, so the tests subscribe before they send. Copies of a client share one bus,
 * while separate makeBus calls stay apart. The last tests cover the event values themselves: how
 * import counts pick an outcome, and how events compare and hash.
 */
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>

#include "IssueReporting/IssueReporting.h"
#include "ToastClient/ToastClient.h"

namespace pelora {
namespace {

using Outcome = ToastEvent::ImportOutcome;

// States that hold events need a default.
static_assert(std::is_default_constructible_v<ToastEvent>);
static_assert(std::is_default_constructible_v<ToastEvent::LocateOutcome>);

TEST(ToastClientTests, EverySubscriberGetsEachLaterEventOnceAndNoEarlierOne) {
  auto client = ToastClient::makeBus();
  client.send(ToastEvent::undo("Before"));  // nobody listens: dropped
  auto first = client.publisher();
  auto second = client.publisher();
  client.send(ToastEvent::undo("Rename"));
  client.send(ToastEvent::redo("Rename"));
  // Subscribed after undo and redo were sent, so this stream starts with the export event; nothing
  // is replayed to it.
  auto late = client.publisher();
  client.send(ToastEvent::exportCompleted(3));

  // The streams are drained one after the other, so this also shows that reading from one takes
  // nothing away from the other.
  for (auto* stream : {&first, &second}) {
    EXPECT_EQ(stream->next(), ToastEvent::undo("Rename"));
    EXPECT_EQ(stream->next(), ToastEvent::redo("Rename"));
    EXPECT_EQ(stream->next(), ToastEvent::exportCompleted(3));
  }
  EXPECT_EQ(late.next(), ToastEvent::exportCompleted(3));
}

TEST(ToastClientTests, TwoBusesDoNotSeeEachOthersEventsButCopiesShareOne) {
  auto window1 = ToastClient::makeBus();
  auto window2 = ToastClient::makeBus();
  ToastClient copy = window1;
  auto events1 = window1.publisher();
  auto events2 = window2.publisher();
  // The other window sends first: if the two buses were joined, events1 would return "Two" before
  // "One" and fail.
  window2.send(ToastEvent::undo("Two"));
  copy.send(ToastEvent::undo("One"));
  EXPECT_EQ(events1.next(), ToastEvent::undo("One"));
  EXPECT_EQ(events2.next(), ToastEvent::undo("Two"));
}

TEST(ToastClientTests, EventsOfOneSenderKeepTheirOrderAcrossThreads) {
  auto client = ToastClient::makeBus();
  auto events = client.publisher();
  // The subscription above must exist before this thread starts, or its first events would be
  // dropped. The client is captured by value, and that copy still reaches the same bus. The
  // jthread joins when it is destroyed, also when the ASSERT below returns early, and it goes
  // before events and client because it is declared last.
  std::jthread sender([client] {
    for (int i = 0; i < 500; ++i) client.send(ToastEvent::exportCompleted(i));
  });
  // The reader can run ahead of the sender, so next has to wait for an event here instead of
  // reporting the end.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(events.next(), ToastEvent::exportCompleted(i));
}

TEST(ToastClientTests, AnEndedSubscriberLeavesTheOthersListening) {
  auto client = ToastClient::makeBus();
  auto kept = client.publisher();
  {
    // This stream lives only in the inner block, so "B" is sent after it has gone while "A"
    // reached both streams.
    auto dropped = client.publisher();
    client.send(ToastEvent::undo("A"));
    EXPECT_EQ(dropped.next(), ToastEvent::undo("A"));
  }
  client.send(ToastEvent::undo("B"));
  EXPECT_EQ(kept.next(), ToastEvent::undo("A"));
  EXPECT_EQ(kept.next(), ToastEvent::undo("B"));
}

TEST(ToastClientTests, AClientWithoutOperationsReportsAndItsPublisherEndsAtOnce) {
  // Default-constructed, not made by makeBus, so it has no operations behind send and publisher.
  ToastClient client;
  {
    // The block ends this expectation before the one for publisher begins. Two sends give two
    // matches, so a repeated report is not swallowed.
    ExpectedIssues issues("Unimplemented: 'ToastClient.send'");
    client.send(ToastEvent::undo("X"));
    client.send(ToastEvent::undo("Y"));
    EXPECT_EQ(issues.matched(), 2);
  }
  ExpectedIssues issues("Unimplemented: 'ToastClient.publisher'");
  auto events = client.publisher();
  // An ended stream returns nullopt at once; a stream that waited would hang the test.
  EXPECT_EQ(events.next(), std::nullopt);
  EXPECT_EQ(issues.matched(), 1);
}

TEST(ToastClientTests, ImportOutcomesFollowTheCountsAndTheGroup) {
  const std::optional<std::string> picks = "Picks";
  const std::optional<std::string> none;
  struct Case {
    std::int64_t added, skipped, filed;
    std::optional<std::string> group;
    Outcome expected;
  };
  // With a group, the filed count decides: 5 added and 4 filed gives importedAndFiled(5, 4), and 0
  // added with 3 filed gives filedExisting(3). Without a group the filed count is ignored, so 5,
  // 2, 4 is plain imported(5, 2). Negative counts behave like zeros.
  const std::vector<Case> cases = {
      {5, 2, 0, picks, Outcome::imported(5, 2)},
      {5, 2, 4, picks, Outcome::importedAndFiled(5, 4, "Picks")},
      {0, 4, 3, picks, Outcome::filedExisting(3, "Picks")},
      {0, 4, 0, picks, Outcome::allAlreadyInGroup(4, "Picks")},
      {0, 0, 0, picks, Outcome::nothingFound()},
      {0, 0, 0, none, Outcome::nothingFound()},
      {5, 2, 4, none, Outcome::imported(5, 2)},
      {0, 4, 3, none, Outcome::allAlreadyImported(4)},
      {-1, -1, -1, picks, Outcome::nothingFound()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.added << ", " << c.skipped << ", " << c.filed << ", "
                                    << c.group.value_or("none"));
    EXPECT_EQ(Outcome::make(c.added, c.skipped, c.filed, c.group), c.expected);
  }
}

TEST(ToastClientTests, EventsCompareAndHashByCaseAndPayloadWithSetsAsSets) {
  using Event = ToastEvent::ProjectItemEvent;
  const auto paste = [](std::vector<EditingScope> scopes) {
    return Event{Event::PasteAdjustments{EditingScopes(scopes.begin(), scopes.end())}};
  };
  // Same photo ids and same scopes as b, each listed in a different order, so equality and the
  // hash must not depend on order.
  auto a = ToastEvent::projectItem({3, 1, 2}, paste({EditingScope::crop(), EditingScope::input(),
                                                     EditingScope::balance(BalanceID::exposure)}));
  auto b = ToastEvent::projectItem({2, 3, 1}, paste({EditingScope::balance(BalanceID::exposure),
                                                     EditingScope::input(), EditingScope::crop()}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ToastEvent>()(a), std::hash<ToastEvent>()(b));

  // Eight entries, but b equals a, which leaves 7. The others differ from a in the ids alone, in
  // the kind of item event or in its payload; undo and redo of the same name also stay distinct.
  std::unordered_set<ToastEvent> distinct = {
      a,
      ToastEvent::projectItem({3, 1}, paste({EditingScope::crop(), EditingScope::input(),
                                             EditingScope::balance(BalanceID::exposure)})),
      ToastEvent::projectItem({1, 2, 3}, Event{Event::ResetAdjustments{{EditingScope::crop()}}}),
      ToastEvent::projectItem({1, 2, 3}, Event{Event::SetRating{std::nullopt}}),
      ToastEvent::projectItem({1, 2, 3}, Event{Event::SetRating{Rating::two}}),
      ToastEvent::undo("Rename"),
      ToastEvent::redo("Rename"),
      b,
  };
  EXPECT_EQ(distinct.size(), 7u);
}

}  // namespace
}  // namespace pelora
