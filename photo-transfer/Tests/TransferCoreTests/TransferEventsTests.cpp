// The vocabulary of a run: statuses, identifiers, the opening's destination
// lookup, recording steps, the ledger's event mapping, the event relay and
// the run summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Coding/CodingErrors.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "LedgerFakes.h"
#include "TransferCore/EventRelay.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferSummary.h"

namespace pelora {
namespace {

using Outcome = DestinationCopyResult::Outcome;

// The parse result is dereferenced unchecked, so the text must be one that `RootURL::fromRawValue`
// accepts.
RootURL rawRoot(const char* text) { return *RootURL::fromRawValue(text); }

// Nothing here varies between calls except the arguments, so two calls with the same path and size
// describe the same file. The recording test relies on that when it compares steps built from
// separate calls.
SourceFile eventCard(const std::string& path, std::int64_t byteCount = 100) {
  return {SourceRoot::folder(rawRoot("file:///media/jo/CARD/")), *RelativeURL::fromPath(path), byteCount, std::nullopt};
}

TEST(TransferRunStatus, IsBuiltOnlyFromItsExactTexts) {
  EXPECT_EQ(enumFromText<TransferRunStatus>("sourceRemoved"), TransferRunStatus::sourceRemoved);
  EXPECT_EQ(enumText(TransferRunStatus::cancelled), "cancelled");
  // Matching is exact: a capital letter, an empty text and a trailing space are each refused
  // rather than normalised.
  for (const char* text : {"Completed", "", "completed "}) EXPECT_FALSE(enumFromText<TransferRunStatus>(text)) << text;
  // A try block stands in for EXPECT_THROW because the error's kind is checked too; FAIL ends the
  // test if decoding returns.
  try {
    decodeJSON<TransferRunStatus>(R"("Completed")");
    FAIL() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
  }
  EXPECT_EQ(encodeJSON(TransferRunStatus::running), R"("running")");
}

TEST(TransferRunID, CodesAsTheBareUUIDText) {
  TransferRunID id{*UUID::fromString("6F0E2A53-2D4C-4D4B-9E4B-0B8C3F6E1A2D")};
  EXPECT_EQ(encodeJSON(id), R"("6F0E2A53-2D4C-4D4B-9E4B-0B8C3F6E1A2D")");
  EXPECT_EQ(decodeJSON<TransferRunID>(encodeJSON(id)), id);
  // This is well-formed JSON holding a string, so the refusal comes from the text not being a
  // UUID.
  EXPECT_THROW(decodeJSON<TransferRunID>(R"("run-1")"), DecodingError);
  EXPECT_NE(TransferRunID::random(), TransferRunID::random());
}

TEST(TransferOpened, AFileBelongsToTheFirstRootThatHoldsIt) {
  ArrivalTime probed{Date::fromSecondsSince1970(1e9), 60};
  // The order matters: A/ stands before the A/B/ nested in it, so a file below both shows whether
  // the first match or the deepest one wins.
  TransferOpened opened{TransferRunID::random(),
                        {{rawRoot("file:///media/jo/Card/"), probed},
                         {rawRoot("file:///A/"), std::nullopt},
                         {rawRoot("file:///A/B/"), probed}}};
  // The root is found even without its trailing slash. The result points into `destinations`
  // itself, which is why addresses are compared.
  EXPECT_EQ(opened.destination(*URL::fromString("file:///media/jo/Card")), &opened.destinations[0]);
  // Card2 begins with the letters of Card but is another folder, so a plain text prefix is not
  // enough to match.
  EXPECT_EQ(opened.destination(*URL::fromString("file:///media/jo/Card2/x.jpg")), nullptr);
  EXPECT_EQ(opened.destination(*URL::fromString("file:///A/B/x.jpg")), &opened.destinations[1]);
  EXPECT_EQ(opened.destination(*URL::fromString("camera://cam/SD1/x.jpg")), nullptr);
  EXPECT_EQ(opened.openedAt(*URL::fromString("file:///media/jo/Card/x.jpg")), probed);
  // The file belongs to A/, which has no arrival time, so the answer is empty even though the
  // nested A/B/ has one. The next check is empty for another reason: no root holds the file.
  EXPECT_FALSE(opened.openedAt(*URL::fromString("file:///A/B/x.jpg")));
  EXPECT_FALSE(opened.openedAt(*URL::fromString("file:///elsewhere/x.jpg")));
  EXPECT_EQ(opened.firstDestination(), &opened.destinations[0]);
  EXPECT_EQ(TransferOpened{}.firstDestination(), nullptr);
}

TEST(TransferRecordingFailure, EachEventNamesTheWriteItCauses) {
  using Step = TransferRecordingFailure::Step;
  TransferOpened opened{TransferRunID::random(), {}};
  FileDelivery delivery = FileDelivery::of(eventCard("A.JPG"), FileCopyError::cancelled(), opened);
  TransferDelivery end{opened.runID, opened, {}, TransferRunStatus::completed};
  EXPECT_EQ(Step::of(TransferEvent::opened(opened)), Step::open());
  // The delivery carries a cancelled copy, yet it still calls for a record: the step depends on
  // the kind of event, not on how the file fared.
  EXPECT_EQ(Step::of(TransferEvent::finished(delivery)), Step::record(eventCard("A.JPG")));
  EXPECT_EQ(Step::of(TransferEvent::delivered(end)), Step::close());
  EXPECT_FALSE(Step::of(TransferEvent::started(eventCard("A.JPG"))));
  EXPECT_FALSE(Step::of(TransferEvent::progress(eventCard("A.JPG"), CopyProgress::sourceRead(1))));
  // Equal byte counts do not make progress equal; the kind of read is compared as well.
  EXPECT_NE(TransferEvent::progress(eventCard("A.JPG"), CopyProgress::sourceRead(1)),
            TransferEvent::progress(eventCard("A.JPG"), CopyProgress::destinationRead(1)));

  // Events that need no write reach no operation of the ledger.
  testing::UnusedLedger ledger;
  ledger.recordEvent(TransferEvent::started(eventCard("A.JPG")));
  ledger.recordEvent(TransferEvent::progress(eventCard("A.JPG"), CopyProgress::sourceRead(1)));
  ledger.recordEvent(TransferEvent::unrecorded({opened.runID, Step::open(), "full"}));
  // The opening does reach a ledger operation, and this ledger throws there. That shows the three
  // calls above would have thrown had they reached one.
  EXPECT_THROW(ledger.recordEvent(TransferEvent::opened(opened)), std::logic_error);
}

TEST(EventRelay, HandsOutEventsInOrderAndWaitsWhenThereAreNone) {
  EventRelay<int> relay;
  relay.send(1);
  relay.send(2);
  relay.send(3);
  EXPECT_EQ(relay.next(), 1);
  EXPECT_EQ(relay.next(), 2);
  EXPECT_EQ(relay.next(), 3);

  auto tracker = ActivityTracker::make();
  auto fourth = tracker->run([&] { return Task<std::optional<int>>([&] { return relay.next(); }); });
  // Waiting for idle lets the task get as far as its wait, so "not finished" afterwards means it
  // is held in `next`, not that it has yet to start.
  tracker->waitUntilIdle();
  EXPECT_FALSE(fourth.isFinished());
  relay.send(4);
  EXPECT_EQ(fourth.value(), 4);

  auto ended = tracker->run([&] { return Task<std::optional<int>>([&] { return relay.next(); }); });
  tracker->waitUntilIdle();
  EXPECT_FALSE(ended.isFinished());
  // Finishing must wake a reader that is already waiting, and hands it an empty value.
  relay.finish();
  EXPECT_EQ(ended.value(), std::nullopt);
}

TEST(EventRelay, AfterTheEndTheBufferIsDrainedAndLaterEventsStillCome) {
  EventRelay<int> relay;
  relay.send(1);
  relay.send(2);
  relay.finish();
  EXPECT_EQ(relay.next(), 1);
  EXPECT_EQ(relay.next(), 2);
  EXPECT_EQ(relay.next(), std::nullopt);
  EXPECT_EQ(relay.next(), std::nullopt);
  // The end is not a closed door: a later event is buffered and handed out once, after which
  // `next` reports the end again instead of waiting.
  relay.send(3);
  EXPECT_EQ(relay.next(), 3);
  EXPECT_EQ(relay.next(), std::nullopt);
}

// The verdict is taken as given and not worked out from the copies, so a caller must pass a pair
// that suits its test. Each copy lies at 2026/ plus the file's name below its root.
FileDelivery deliveryOf(const SourceFile& file, std::vector<std::pair<RootURL, Outcome>> copies,
                        FileDelivery::Verdict verdict) {
  FileDelivery delivery{TransferRunID::random(), file, std::nullopt, {}, std::move(verdict)};
  for (auto& [at, outcome] : copies)
    delivery.destinations.push_back({at, *RelativeURL::fromPath("2026/" + file.fileName()), outcome, std::nullopt});
  return delivery;
}

TEST(TransferSummary, CountsEachFileByItsVerdictAndItsBytesOnce) {
  const RootURL a = rawRoot("file:///A/"), b = rawRoot("file:///B/");
  const Outcome failed = Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device"));
  TransferDelivery delivery{TransferRunID::random(), {}, {}, TransferRunStatus::sourceRemoved};
  delivery.deliveries = {
      deliveryOf(eventCard("1.JPG", 1000), {{a, Outcome::created()}, {b, failed}}, FileDelivery::Verdict::incomplete()),
      deliveryOf(eventCard("2.JPG", 20), {{a, Outcome::alreadyPresent()}, {b, Outcome::differentFile()}},
                 FileDelivery::Verdict::incomplete()),
      deliveryOf(eventCard("3.JPG", 300), {{a, Outcome::alreadyPresent()}, {b, Outcome::existingUnconfirmed()}},
                 FileDelivery::Verdict::skipped()),
      deliveryOf(eventCard("4.JPG", 4), {{a, Outcome::created()}}, FileDelivery::Verdict::copied()),
      deliveryOf(eventCard("5.JPG", 5), {}, FileDelivery::Verdict::failed(FileCopyError::cancelled())),
  };
  // The 1004 bytes are 1000 from 1.JPG and 4 from 4.JPG, the two files with a created copy; 1.JPG
  // counts although its copy to `b` failed. The 20, 300 and 5 bytes of the others are left out.
  EXPECT_EQ(TransferSummary::of(delivery), (TransferSummary{2, 1, 2, 1004, TransferRunStatus::sourceRemoved}));

  // `add` does not look for duplicates: the same 4-byte file added twice gives two files and 8
  // bytes. The status stays at the summary's initial `running`, whereas `of` takes it from the
  // delivery.
  TransferSummary twice;
  twice.add(delivery.deliveries[3]);
  twice.add(delivery.deliveries[3]);
  EXPECT_EQ(twice, (TransferSummary{2, 0, 0, 8, TransferRunStatus::running}));
  EXPECT_EQ(TransferSummary::of(TransferDelivery{}), (TransferSummary{0, 0, 0, 0, TransferRunStatus::completed}));

  // The copies in place below one root, whatever the verdicts.
  auto urls = delivery.deliveredURLs(a);
  // Created and already present copies both count, which gives 1.JPG to 4.JPG in delivery order;
  // 5.JPG has no destinations. Below `b`, the failed copy and the different file are left out.
  ASSERT_EQ(urls.size(), 4u);
  EXPECT_EQ(urls[0].absoluteString(), "file:///A/2026/1.JPG");
  EXPECT_EQ(urls[2].absoluteString(), "file:///A/2026/3.JPG");
  EXPECT_EQ(delivery.deliveredURLs(b).size(), 1u);  // 3.JPG, unconfirmed
  // Roots are told apart by case, so a/ does not find the copies below A/.
  EXPECT_TRUE(delivery.deliveredURLs(rawRoot("file:///a/")).empty());
}

}  // namespace
}  // namespace pelora
