// The runner with the test store and a scripted copy stream: the fold of
// the run's events, the delivery and the step after it, the cancel
// confirmation, and a run that copies once however often its view shows.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferFeature/Clients/NextStepClient.h"
#include "TransferFeature/TransferFeature.h"
#include "TransferFeature/TransferRunnerFeature.h"
#include "TransferModel/TransferClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using R = TransferRunnerFeature;
using D = R::Delegate;
using Outcome = DestinationCopyResult::Outcome;
using Verdict = FileDelivery::Verdict;

// One identifier for all runs here. The helpers below put it into deliveries and openings
// themselves, so these match the runner's state without being told.
const TransferRunID runID{UUID::fromInteger(1)};
const SourceRoot source = SourceRoot::folder(RootURL::fromFileSystemPath("/media/jo/CARD"));
// The order of these two matters: the step after a transfer takes its files from the destination
// opened first, and most openings below list `first` in that place.
const RootURL first = RootURL::fromFileSystemPath("/media/jo/Backup/Photos");
const RootURL second = RootURL::fromFileSystemPath("/media/jo/Mirror");

// The index decides the path and the size is a separate argument. A file built again with the same
// index but another size has the same path, yet is not an equal value.
SourceFile runnerFileAt(int i, std::int64_t size = 100) {
  return {source, *RelativeURL::fromPath("DCIM/IMG_" + std::to_string(i) + ".RAF"), size, std::nullopt};
}

SourceSurvey runnerSurveyOf(std::vector<std::int64_t> sizes) {
  std::vector<SourceFile> files;
  for (std::size_t i = 0; i < sizes.size(); ++i) files.push_back(runnerFileAt(static_cast<int>(i), sizes[i]));
  return SourceSurvey(source, std::move(files), {}, {}, {});
}

FileDelivery::Destination copyIn(const RootURL& root, const std::string& path, Outcome outcome) {
  return {root, *RelativeURL::fromPath(path), std::move(outcome), std::nullopt};
}

// Without `to` the delivery names no destination, which fits a file that was skipped or failed
// before anything was placed.
FileDelivery deliveryOf(const SourceFile& file, Verdict verdict, std::vector<FileDelivery::Destination> to = {}) {
  return {runID, file, std::nullopt, std::move(to), std::move(verdict)};
}

TransferOpened openedTo(std::vector<RootURL> roots) {
  TransferOpened opened{runID, {}};
  for (auto& root : roots) opened.destinations.push_back({std::move(root), std::nullopt});
  return opened;
}

// A running state with both destinations and no tags. `step` is what should happen after the
// delivery, and null means nothing.
R::State runner(SourceSurvey survey, std::optional<TransferNextStep> step = std::nullopt) {
  TransferSettings settings;
  settings.destinations = {first, second};
  return R::State(runID, settings, TransferContext{std::nullopt, std::move(step)}, std::move(survey));
}

// `said` wraps what the runner tells its parent, and `got` wraps what the copy tells the runner.
// Both serve to send an action and to compare a received one.
R::Action said(D::Case message) { return R::delegate{std::move(message)}; }
R::Action got(TransferEvent event) { return R::event{std::move(event)}; }

// A copy whose events the test yields, one stream for the first call; it
// records every request, the ledger it was given and how its stream ended.
struct ScriptedCopy {
  // Held by shared pointer, because the client's closure, the stream's termination handler and the
  // test all use it and may outlive one another. The mutex is needed since the stream can end on
  // another thread than the one that reads the record.
  struct Record {
    std::mutex mutex;
    std::vector<CopyRequest> requests;
    std::vector<TransferClient::Ledger> ledgers;
    std::optional<AsyncStreamTermination> ending;
    std::condition_variable ended;
  };
  std::shared_ptr<Record> record = std::make_shared<Record>();
  AsyncStream<TransferEvent>::Continuation feed;
  // Shared and optional because a stream can be handed out just once: the closure moves it out and
  // leaves the optional empty for later calls.
  std::shared_ptr<std::optional<AsyncStream<TransferEvent>>> stream;

  // Delegates to the private constructor so that `feed` and `stream` come from one pair. Made
  // separately, what the test yields would never reach the runner.
  ScriptedCopy() : ScriptedCopy(AsyncStream<TransferEvent>::makeStream()) {}

  void install(DependencyValues& values) const {
    auto client = TransferClient::testValue();
    client.copy = [record = record, stream = stream](const CopyRequest& request, const TransferClient::Ledger& ledger) {
      // The request is recorded before the stream is looked at, so a second call is counted as
      // well even though it gets an already finished stream.
      std::lock_guard lock(record->mutex);
      record->requests.push_back(request);
      record->ledgers.push_back(ledger);
      if (!*stream) return AsyncStream<TransferEvent>::finished();
      auto taken = std::move(**stream);
      // Moving from the content leaves the optional engaged. Without the reset a second call would
      // hand out a moved-from stream instead of a finished one.
      stream->reset();
      return taken;
    };
    values.set<TransferClient>(client);
  }
  std::size_t calls() const {
    std::lock_guard lock(record->mutex);
    return record->requests.size();
  }
  std::optional<AsyncStreamTermination> ending() const {
    std::lock_guard lock(record->mutex);
    return record->ending;
  }
  // The stream ends on the consumer's thread once its cancellation reaches
  // it: waited for, with a deadline, never assumed.
  std::optional<AsyncStreamTermination> awaitEnding() const {
    std::unique_lock lock(record->mutex);
    // The predicate covers a stream that ended before the wait began. After ten seconds without an
    // end the result is empty, so the test fails instead of hanging.
    record->ended.wait_for(lock, 10s, [&] { return record->ending.has_value(); });
    return record->ending;
  }

 private:
  explicit ScriptedCopy(AsyncStream<TransferEvent>::Pair pair)
      : feed(pair.continuation),
        stream(std::make_shared<std::optional<AsyncStream<TransferEvent>>>(std::move(pair.stream))) {
    // Captures the record and not this object, so the handler stays valid however long the stream
    // lives. `ending` is set under the lock before the notification, which is what the wait above
    // relies on.
    feed.onTermination([record = record](AsyncStreamTermination how) {
      std::lock_guard lock(record->mutex);
      record->ending = how;
      record->ended.notify_all();
    });
  }
};

// The calls of the step after a transfer; `reveal` may first sleep on the
// test clock, so that whoever cancels meanwhile is seen.
struct NextSteps {
  struct Record {
    std::mutex mutex;
    std::vector<std::vector<URL>> reveals;
    std::vector<std::pair<std::vector<URL>, URL>> opens;
  };
  std::shared_ptr<Record> record = std::make_shared<Record>();

  // With both flags off the calls just record. `slowReveal` holds the reveal back for one second
  // of the test clock, and `openFails` makes the open throw after it was recorded.
  void install(DependencyValues& values, bool slowReveal = false, bool openFails = false) const {
    values.set<NextStepClient>(NextStepClient{
        .reveal =
            [record = record, slowReveal](const std::vector<URL>& urls) {
              // Sleeps before the lock is taken. Otherwise `reveals()` would block for as long as
              // the reveal is pending, and a test could not check that nothing has happened yet.
              if (slowReveal) dependency<ContinuousClockKey>()->sleep(1s);
              std::lock_guard lock(record->mutex);
              record->reveals.push_back(urls);
            },
        .open =
            [record = record, openFails](const std::vector<URL>& urls, const URL& application) {
              {
                // Recorded in a scope of its own, ahead of the throw, so a failing open still
                // counts as one call.
                std::lock_guard lock(record->mutex);
                record->opens.emplace_back(urls, application);
              }
              if (openFails) throw NextStepError("“Darkroom” could not be started: No such file or directory");
            },
    });
  }
  std::vector<std::vector<URL>> reveals() const {
    std::lock_guard lock(record->mutex);
    return record->reveals;
  }
  std::size_t opens() const {
    std::lock_guard lock(record->mutex);
    return record->opens.size();
  }
};

// A ledger that records nothing; only its identity matters here.
struct SilentLedger : TransferLedger {
  void open(const TransferOpened&) const override {}
  void record(const FileDelivery&) const override {}
  void close(const TransferDelivery&) const override {}
  std::optional<TransferDelivery> delivery(const TransferRunID&) const override { return std::nullopt; }
  std::vector<FileDelivery> deliveries(const FileIdentity&) const override { return {}; }
  std::vector<FileDelivery> deliveries(const ContentHash&) const override { return {}; }
  std::vector<PlacedCopy> placedCopies(const RootURL&) const override { return {}; }
};

TEST(TransferRunnerTest, AFreshRunAndItsProgress) {
  // A fresh run is running because it has no summary yet. Its totals already have the status
  // `completed`, so the status of the totals says nothing about whether the run is over.
  const auto fresh = runner(runnerSurveyOf({25, 25, 25, 25}));
  EXPECT_TRUE(fresh.entries.empty());
  EXPECT_FALSE(fresh.summary || fresh.opening || fresh.current || fresh.cancelConfirmation);
  EXPECT_FALSE(fresh.copyStarted);
  EXPECT_EQ(fresh.bytesRead, 0);
  EXPECT_EQ(fresh.totals, (TransferSummary{0, 0, 0, 0, TransferRunStatus::completed}));
  EXPECT_TRUE(fresh.isRunning());

  // In each row the result is the larger of two fractions, bytes read and files done, capped at 1.
  // With four files of 25 bytes, one done and nothing read, that is max(0/100, 1/4) = 0.25. With
  // 40 of 100 bytes read and no file done it is 0.4. Without included bytes the file fraction
  // stands alone, which avoids a division by zero.
  struct Case {
    std::vector<std::int64_t> sizes;
    std::int64_t bytesRead;
    std::int64_t done;
    double progress;
  } cases[] = {
      {{25, 25, 25, 25}, 0, 0, 0},     // four files, none done
      {{25, 25, 25, 25}, 0, 1, 0.25},  // one of four done before a byte is read
      {{100}, 150, 0, 1},              // more read than included: capped
      {{0, 0}, 50, 1, 0.5},            // no included bytes: the file fraction
      {{}, 0, 0, 0},                   // nothing included
      {{100}, 40, 0, 0.4},
  };
  for (const auto& c : cases) {
    auto state = runner(runnerSurveyOf(c.sizes));
    state.bytesRead = c.bytesRead;
    state.totals.transferred = c.done;
    EXPECT_DOUBLE_EQ(state.progress(), c.progress) << c.sizes.size() << " files, " << c.bytesRead << " read";
  }
}

// The removed source is not stored anywhere: it is worked out from the status and the last entry
// of the log. Both are needed, so the test first sets the status with an empty log and then keeps
// the log while it changes the status.
TEST(TransferRunnerTest, TheRemovedSourceIsTheEntryAddedLastOfARunEndedThatWay) {
  auto state = runner(runnerSurveyOf({10, 10}));
  const auto a = deliveryOf(runnerFileAt(0), Verdict::copied());
  const auto b = deliveryOf(runnerFileAt(1), Verdict::failed(FileCopyError::cancelled()));
  EXPECT_EQ(state.removedSourceID(), std::nullopt);
  state.summary = TransferSummary{0, 0, 0, 0, TransferRunStatus::sourceRemoved};
  EXPECT_EQ(state.removedSourceID(), std::nullopt);  // nothing in the log
  state.entries.append({a.id(), a});
  state.entries.append({b.id(), b});
  EXPECT_EQ(state.removedSourceID(), b.id());
  // The log is the same as before, so the missing answer comes from the status alone.
  for (auto status : {TransferRunStatus::completed, TransferRunStatus::cancelled, TransferRunStatus::running}) {
    state.summary->status = status;
    EXPECT_EQ(state.removedSourceID(), std::nullopt);
  }
}

// Feeds one stream through the runner and checks after each event what it changed. The expected
// totals build on the steps before, so a step inserted in the middle shifts the numbers of those
// that follow.
TEST(TransferRunnerTest, TheRunsEventsAreFoldedIntoItsState) {
  ScriptedCopy copy;
  const auto survey = runnerSurveyOf({5'000'000, 20, 30});
  auto ledger = std::make_shared<const SilentLedger>();
  TestStore<R> store(runner(survey), R{}, [&](DependencyValues& values) {
    copy.install(values);
    values.set<TransferLedgerKey>(ledger);
  });
  store.send(R::task{}, [](R::State& s) { s.copyStarted = true; });
  ASSERT_EQ(copy.calls(), 1u);
  EXPECT_EQ(copy.record->requests[0], (CopyRequest{runID, survey, store.state().settings, store.state().context}));
  // Compares the pointers: the copy must be given the installed ledger itself.
  EXPECT_EQ(copy.record->ledgers[0], ledger);

  const auto opened = openedTo({first, second});
  copy.feed.yield(TransferEvent::opened(opened));
  store.receive(got(TransferEvent::opened(opened)), [&](R::State& s) { s.opening = opened; });
  store.receive(said(D::didOpen{opened, survey}));

  copy.feed.yield(TransferEvent::started(runnerFileAt(0)));
  store.receive(got(TransferEvent::started(runnerFileAt(0))), [](R::State& s) { s.current = runnerFileAt(0); });
  // Reports on file 1 although file 0 was the one started. The current file follows the latest
  // event about the source, not the last `started`.
  copy.feed.yield(TransferEvent::progress(runnerFileAt(1), CopyProgress::sourceRead(5'000'000)));
  store.receive(got(TransferEvent::progress(runnerFileAt(1), CopyProgress::sourceRead(5'000'000))), [](R::State& s) {
    s.current = runnerFileAt(1);
    s.bytesRead = 5'000'000;
  });
  // Neither the destination counts nor their file change anything.
  copy.feed.yield(TransferEvent::progress(runnerFileAt(2), CopyProgress::destinationWritten(9'000'000)));
  store.receive(got(TransferEvent::progress(runnerFileAt(2), CopyProgress::destinationWritten(9'000'000))));

  // The file finished last comes last; finishing one again replaces it
  // where it stands and counts it once more.
  const auto a = deliveryOf(runnerFileAt(0, 5'000'000), Verdict::copied(), {copyIn(first, "a/IMG_0.RAF", Outcome::created())});
  const auto b = deliveryOf(runnerFileAt(1, 20), Verdict::skipped());
  // The same file as `a` with another verdict. Its entry keeps the first place and takes the new
  // delivery, while the totals only grow: `transferred` stays 1 and `failed` becomes 1, so the
  // totals can exceed the number of entries.
  const auto again = deliveryOf(runnerFileAt(0, 5'000'000), Verdict::failed(FileCopyError::cancelled()));
  copy.feed.yield(TransferEvent::finished(a));
  store.receive(got(TransferEvent::finished(a)), [&](R::State& s) {
    s.entries.append({a.id(), a});
    s.totals.transferred = 1;
    s.totals.bytesTransferred = 5'000'000;
  });
  copy.feed.yield(TransferEvent::finished(b));
  store.receive(got(TransferEvent::finished(b)), [&](R::State& s) {
    // A skipped file joins the log and its own count, but adds no bytes, since nothing was
    // transferred.
    s.entries.append({b.id(), b});
    s.totals.skipped = 1;
  });
  copy.feed.yield(TransferEvent::finished(again));
  store.receive(got(TransferEvent::finished(again)), [&](R::State& s) {
    s.entries[0].delivery = again;
    s.totals.failed = 1;
  });
  ASSERT_EQ(store.state().entries.size(), 2u);
  EXPECT_EQ(store.state().entries[1].id, b.id());
  EXPECT_EQ(store.state().entries[0].delivery, again);

  // An incomplete file counts as transferred only when one copy was created.
  const auto made = deliveryOf(runnerFileAt(2, 30), Verdict::incomplete(),
                               {copyIn(first, "c/IMG_2.RAF", Outcome::created()),
                                copyIn(second, "c/IMG_2.RAF", Outcome::failed(DestinationFileWriterError::abandoned()))});
  // Has no created copy at all, so it raises `failed` from 1 to 2. The file before it was created
  // in one of two places and counts as transferred, which adds its 30 bytes once: 5,000,000 + 30 =
  // 5,000,030.
  const auto lost = deliveryOf(runnerFileAt(3, 40), Verdict::incomplete(),
                               {copyIn(first, "d/IMG_3.RAF", Outcome::differentFile())});
  copy.feed.yield(TransferEvent::finished(made));
  store.receive(got(TransferEvent::finished(made)), [&](R::State& s) {
    s.entries.append({made.id(), made});
    s.totals.transferred = 2;
    s.totals.bytesTransferred = 5'000'030;
  });
  copy.feed.yield(TransferEvent::finished(lost));
  store.receive(got(TransferEvent::finished(lost)), [&](R::State& s) {
    s.entries.append({lost.id(), lost});
    s.totals.failed = 2;
  });

  // Every failed ledger write is kept in order and told.
  const TransferRecordingFailure open{runID, TransferRecordingFailure::Step::open(), "disk I/O error"};
  const TransferRecordingFailure record{runID, TransferRecordingFailure::Step::record(runnerFileAt(1)), "database is locked"};
  for (const auto& failure : {open, record}) {
    copy.feed.yield(TransferEvent::unrecorded(failure));
    store.receive(got(TransferEvent::unrecorded(failure)),
                  [&](R::State& s) { s.recordingFailures.push_back(failure); });
    store.receive(said(D::didFailToRecord{failure}));
  }
  EXPECT_EQ(store.state().totals.status, TransferRunStatus::completed);
  // Ended without its delivery: over, with what it finished.
  copy.feed.finish();
  // The stream ended without a `delivered` event, so the runner closes the run itself: the summary
  // is a copy of the totals gathered so far, with the status replaced by `cancelled`.
  store.receive(R::failed{"The copy stopped before the transfer was finished."}, [](R::State& s) {
    s.current.reset();
    s.failure = "The copy stopped before the transfer was finished.";
    s.summary = s.totals;
    s.summary->status = TransferRunStatus::cancelled;
  });
}

// The delivered run: what it sets, what it tells and which copies it hands
// the step after the transfer.
TEST(TransferRunnerTest, ADeliveredRunRevealsTheFirstDestinationsPlacedCopies) {
  const auto survey = runnerSurveyOf({10, 20, 30});
  // Placed in the second destination but not in the first. It counts as transferred, yet it must
  // be missing from the reveal, which looks at the first opened destination alone.
  const auto a = deliveryOf(runnerFileAt(0, 10), Verdict::incomplete(),
                            {copyIn(second, "x/IMG_0.RAF", Outcome::created()),
                             copyIn(first, "x/IMG_0.RAF", Outcome::failed(DestinationFileWriterError::abandoned()))});
  const auto b = deliveryOf(runnerFileAt(1, 20), Verdict::copied(),
                            {copyIn(first, "x/IMG_1.RAF", Outcome::created()),
                             copyIn(second, "x/IMG_1.RAF", Outcome::created())});
  // Three outcomes in the same destination: a file that was already there counts as placed,
  // confirmed or not, while a different file under that name does not. Revealing the latter would
  // show the user someone else's picture.
  const auto c = deliveryOf(runnerFileAt(2, 30), Verdict::skipped(),
                            {copyIn(first, "x/IMG 2.RAF", Outcome::existingUnconfirmed()),
                             copyIn(first, "y/IMG_2.RAF", Outcome::alreadyPresent()),
                             copyIn(first, "z/IMG_2.RAF", Outcome::differentFile())});
  const TransferDelivery delivered{runID, openedTo({first, second}), {a, b, c}, TransferRunStatus::completed};

  NextSteps steps;
  auto initial = runner(survey, TransferNextStep::reveal());
  // Starts below the total on purpose. The delivery raises the bytes read from 12 to 10 + 20 + 30
  // = 60, so the progress ends at 1 although one file was skipped and never read to its end.
  initial.bytesRead = 12;
  initial.current = runnerFileAt(2);
  TestStore<R> store(initial, R{}, [&](DependencyValues& values) { steps.install(values); });
  store.send(got(TransferEvent::delivered(delivered)), [&](R::State& s) {
    s.current.reset();
    // Two transferred files with 10 + 20 bytes, one skipped, none failed. The summary comes from
    // the delivery, as the totals of this state were never filled.
    s.summary = TransferSummary{2, 1, 0, 30, TransferRunStatus::completed};
    s.bytesRead = 60;
  });
  store.receive(said(D::didDeliver{delivered}));
  EXPECT_DOUBLE_EQ(store.state().progress(), 1);
  const auto reveals = steps.reveals();
  // A single call with all the files, not one call for each.
  ASSERT_EQ(reveals.size(), 1u);
  std::vector<std::string> revealed;
  for (const auto& url : reveals[0]) revealed.push_back(url.absoluteString());
  // The order is that of the deliveries and, within one, of its copies. The space in "IMG 2.RAF"
  // must be encoded as %20 in the URL.
  EXPECT_EQ(revealed, (std::vector<std::string>{"file:///media/jo/Backup/Photos/x/IMG_1.RAF",
                                                "file:///media/jo/Backup/Photos/x/IMG%202.RAF",
                                                "file:///media/jo/Backup/Photos/y/IMG_2.RAF"}));
}

TEST(TransferRunnerTest, ADeliveryWithoutPlacedCopiesOrAStepOnlyTellsTheForm) {
  const auto survey = runnerSurveyOf({10});
  // The created copy lies in the second destination. It must not stand in for the missing ones in
  // the first, so nothing is revealed.
  const auto refused = deliveryOf(runnerFileAt(0, 10), Verdict::incomplete(),
                                  {copyIn(first, "x/IMG_0.RAF", Outcome::differentFile()),
                                   copyIn(first, "y/IMG_0.RAF", Outcome::failed(DestinationFileWriterError::abandoned())),
                                   copyIn(second, "x/IMG_0.RAF", Outcome::created())});
  const auto placed = deliveryOf(runnerFileAt(0, 10), Verdict::copied(), {copyIn(first, "x/IMG_0.RAF", Outcome::created())});
  struct Case {
    // Each case takes away one thing the reveal needs: a placed copy, an opened destination to
    // look in, or the step itself. The form must be told of the delivery in all three.
    const char* name;
    TransferOpened opening;
    FileDelivery delivery;
    std::optional<TransferNextStep> step;
  } cases[] = {
      {"only failed or different files", openedTo({first, second}), refused, TransferNextStep::reveal()},
      {"no opened destination", openedTo({}), placed, TransferNextStep::reveal()},
      {"no step", openedTo({first}), placed, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NextSteps steps;
    const TransferDelivery delivered{runID, c.opening, {c.delivery}, TransferRunStatus::completed};
    TestStore<R> store(runner(survey, c.step), R{}, [&](DependencyValues& values) { steps.install(values); });
    store.send(got(TransferEvent::delivered(delivered)), [&](R::State& s) {
      s.summary = TransferSummary::of(delivered);
      s.bytesRead = 10;
    });
    store.receive(said(D::didDeliver{delivered}));
    EXPECT_TRUE(steps.reveals().empty());
  }
}

// For these two endings the runner does not report a delivery to the form and leaves out the step,
// although a copy was placed and a reveal was asked for. The run stays with its summary until the
// user closes it.
TEST(TransferRunnerTest, ARunEndedCancelledOrWithoutItsSourceOnlyKeepsItsSummary) {
  for (auto status : {TransferRunStatus::sourceRemoved, TransferRunStatus::cancelled}) {
    NextSteps steps;
    const auto copied = deliveryOf(runnerFileAt(0, 10), Verdict::copied(), {copyIn(first, "IMG_0.RAF", Outcome::created())});
    const TransferDelivery delivered{runID, openedTo({first}), {copied}, status};
    auto initial = runner(runnerSurveyOf({10, 20}), TransferNextStep::reveal());
    // Unlike after a completed run, the bytes read are left at 10 of 30, so the progress does not
    // jump to the end for files that were never copied.
    initial.bytesRead = 10;
    initial.current = runnerFileAt(1);
    TestStore<R> store(initial, R{}, [&](DependencyValues& values) { steps.install(values); });
    store.send(got(TransferEvent::delivered(delivered)), [&](R::State& s) {
      s.current.reset();
      s.summary = TransferSummary{1, 0, 0, 10, status};
    });
    EXPECT_TRUE(steps.reveals().empty());
  }
}

// A copy that cannot start, or that stops before its delivery, ends the run
// with its reason shown and logged; the form then treats it as over.
TEST(TransferRunnerTest, ACopyThatCannotStartEndsTheRunWithItsReason) {
  // Here the call itself throws and no stream exists. It must end in the same `failed` action as a
  // stream that stops early, with the text of the exception as the reason.
  auto client = TransferClient::testValue();
  client.copy = [](const CopyRequest&, const TransferClient::Ledger&) -> AsyncStream<TransferEvent> {
    throw std::runtime_error("The camera is not connected.");
  };
  TestStore<R> store(runner(runnerSurveyOf({10})), R{}, [&](DependencyValues& values) { values.set<TransferClient>(client); });
  // In place before the copy is started, so that it can catch the message logged for the failure.
  LogCapture log;
  store.send(R::task{}, [](R::State& s) { s.copyStarted = true; });
  store.receive(R::failed{"The camera is not connected."}, [](R::State& s) {
    s.failure = "The camera is not connected.";
    s.summary = TransferSummary{0, 0, 0, 0, TransferRunStatus::cancelled};
  });
  EXPECT_EQ(log.messages("PhotoEditor", "TransferFeature").size(), 1u);
  // The summary set by the failure makes the run count as over, so Done closes it. A run without a
  // summary would ignore the tap.
  store.send(R::doneButtonTapped{});
  store.receive(said(D::didDismiss{}));
}

TEST(TransferRunnerTest, ACopyThatEndsBeforeItsDeliveryKeepsWhatItFinished) {
  ScriptedCopy copy;
  TestStore<R> store(runner(runnerSurveyOf({10, 20})), R{}, [&](DependencyValues& values) { copy.install(values); });
  store.send(R::task{}, [](R::State& s) { s.copyStarted = true; });
  const auto a = deliveryOf(runnerFileAt(0, 10), Verdict::copied(), {copyIn(first, "IMG_0.RAF", Outcome::created())});
  copy.feed.yield(TransferEvent::started(runnerFileAt(0)));
  store.receive(got(TransferEvent::started(runnerFileAt(0))), [](R::State& s) { s.current = runnerFileAt(0); });
  copy.feed.yield(TransferEvent::finished(a));
  store.receive(got(TransferEvent::finished(a)), [&](R::State& s) {
    s.entries.append({a.id(), a});
    // One finished file of 10 bytes. These totals are what the summary keeps when the stream ends
    // before file 1 was copied.
    s.totals = TransferSummary{1, 0, 0, 10, TransferRunStatus::completed};
  });
  copy.feed.finish();
  store.receive(R::failed{"The copy stopped before the transfer was finished."}, [](R::State& s) {
    s.current.reset();
    s.failure = "The copy stopped before the transfer was finished.";
    s.summary = TransferSummary{1, 0, 0, 10, TransferRunStatus::cancelled};
  });
}

// By the time the application fails to start, the files are already in place. The failure is
// therefore reported as an issue, and neither the summary nor the message to the form changes.
TEST(TransferRunnerTest, AFailingOpenIsAnIssueAndTheDeliveryStands) {
  NextSteps steps;
  const auto copied = deliveryOf(runnerFileAt(0, 10), Verdict::copied(), {copyIn(first, "IMG_0.RAF", Outcome::created())});
  const TransferDelivery delivered{runID, openedTo({first}), {copied}, TransferRunStatus::completed};
  const auto app = URL::fileURL("/usr/share/applications/darkroom.desktop", false);
  TestStore<R> store(runner(runnerSurveyOf({10}), TransferNextStep::open(app)), R{},
                     [&](DependencyValues& values) { steps.install(values, false, /*openFails=*/true); });
  // Must exist before the delivery is sent, since the open fails while that action is handled. It
  // matches a part of the thrown text, and an issue not expected this way would fail the test.
  ExpectedIssues issue("could not be started");
  store.send(got(TransferEvent::delivered(delivered)), [&](R::State& s) {
    s.summary = TransferSummary{1, 0, 0, 10, TransferRunStatus::completed};
    s.bytesRead = 10;
  });
  store.receive(said(D::didDeliver{delivered}));
  EXPECT_EQ(steps.opens(), 1u);
  EXPECT_EQ(issue.matched(), 1);
}

// The form lets go of the runner as soon as it hears of the delivery; the
// step after the transfer still runs, once.
TEST(TransferRunnerTest, TheStepRunsAfterTheFormRemovedTheRunner) {
  NextSteps steps;
  const auto survey = runnerSurveyOf({10});
  const auto copied = deliveryOf(runnerFileAt(0, 10), Verdict::copied(), {copyIn(first, "IMG_0.RAF", Outcome::created())});
  const TransferDelivery delivered{runID, openedTo({first}), {copied}, TransferRunStatus::completed};
  auto form = TransferFeature::State(FileKindFilter::defaultFilter(),
                                     SharedReader<std::vector<SettingsOption>>::constant({}));
  // The runner sits inside a real form here, since it is the form that removes it. In a store of
  // its own it would stay, and the case could not arise.
  form.runner = runner(survey, TransferNextStep::reveal());
  using F = TransferFeature;
  const auto toRunner = [](R::Action action) {
    return F::runner{PresentationAction<R::Action>::presented(std::move(action))};
  };
  TestStore<F> store(form, F{}, [&](DependencyValues& values) { steps.install(values, /*slowReveal=*/true); });
  store.send(toRunner(got(TransferEvent::delivered(delivered))), [&](F::State& s) {
    s.runner->summary = TransferSummary{1, 0, 0, 10, TransferRunStatus::completed};
    s.runner->bytesRead = 10;
  });
  // Removing the runner ends the effects bound to it, as the last runner test shows for the copy.
  // The reveal is still asleep at this point, so it must not be bound to the runner's presence.
  store.receive(toRunner(said(D::didDeliver{delivered})), [](F::State& s) { s.runner = std::nullopt; });
  store.receive(F::delegate{F::Delegate::didFinishTransfer{delivered}});
  EXPECT_TRUE(steps.reveals().empty());  // still on its way
  // Lets the sleeping reveal go on. Exactly one call afterwards shows that it was neither
  // cancelled nor started twice.
  store.advance(1s);
  ASSERT_EQ(steps.reveals().size(), 1u);
  EXPECT_EQ(steps.reveals()[0], std::vector<URL>{URL::fromString("file:///media/jo/Backup/Photos/IMG_0.RAF").value()});
}

TEST(TransferRunnerTest, ConfirmingTheCancelStopsTheCopy) {
  ScriptedCopy copy;
  TestStore<R> store(runner(runnerSurveyOf({10, 20})), R{}, [&](DependencyValues& values) { copy.install(values); });
  store.send(R::task{}, [](R::State& s) { s.copyStarted = true; });
  // Tapping cancel only asks. The copy goes on until the question is confirmed.
  store.send(R::cancelButtonTapped{}, [](R::State& s) { s.cancelConfirmation = R::cancelAlert(); });
  // A reference into the store's state, which the next send clears. All reads of the alert
  // therefore come before the confirmation.
  const auto& alert = *store.state().cancelConfirmation;
  EXPECT_EQ(alert.title, "Cancel Transfer?");
  EXPECT_EQ(alert.message, "The files already on disk are not affected.");
  ASSERT_EQ(alert.buttons.size(), 2u);
  EXPECT_EQ(alert.buttons[0].label, "Cancel Transfer");
  EXPECT_EQ(alert.buttons[0].role, ButtonRole::destructive);
  EXPECT_EQ(alert.buttons[0].action, R::CancelConfirmation::confirmCancelButtonTapped);
  EXPECT_EQ(alert.buttons[1].label, "Continue Transfer");
  EXPECT_EQ(alert.buttons[1].role, ButtonRole::cancel);
  // Without an action of its own this button just closes the alert, and the runner takes that as
  // declining the cancel.
  EXPECT_EQ(alert.buttons[1].action, std::nullopt);

  store.send(R::cancelConfirmation{PresentationAction<R::CancelConfirmation>::presented(
                 R::CancelConfirmation::confirmCancelButtonTapped)},
             [](R::State& s) { s.cancelConfirmation = std::nullopt; });
  store.receive(said(D::didCancel{}));
  // The copy must end as cancelled, not as finished: that tells it apart from a stream that ran
  // out by itself.
  EXPECT_EQ(copy.awaitEnding(), AsyncStreamTermination::cancelled);
  // Whatever the copy still says reaches nobody.
  copy.feed.yield(TransferEvent::started(runnerFileAt(1)));
  // Would fail if the event yielded after the cancel had still come through as an action.
  store.finish();
}

TEST(TransferRunnerTest, ContinuingTheTransferLetsTheEventsGoOn) {
  ScriptedCopy copy;
  TestStore<R> store(runner(runnerSurveyOf({10, 20})), R{}, [&](DependencyValues& values) { copy.install(values); });
  store.send(R::task{}, [](R::State& s) { s.copyStarted = true; });
  store.send(R::cancelButtonTapped{}, [](R::State& s) { s.cancelConfirmation = R::cancelAlert(); });
  // Dismissing the alert tells the form that the cancel was declined and leaves the copy's stream
  // alone, which the next event proves.
  store.send(R::cancelConfirmation{PresentationAction<R::CancelConfirmation>::dismiss()},
             [](R::State& s) { s.cancelConfirmation = std::nullopt; });
  store.receive(said(D::didDeclineCancel{}));
  copy.feed.yield(TransferEvent::started(runnerFileAt(1)));
  store.receive(got(TransferEvent::started(runnerFileAt(1))), [](R::State& s) { s.current = runnerFileAt(1); });
  // Done does nothing while the run is under way.
  store.send(R::doneButtonTapped{});
  copy.feed.finish();
  store.receive(R::failed{"The copy stopped before the transfer was finished."}, [](R::State& s) {
    s.current.reset();
    s.failure = "The copy stopped before the transfer was finished.";
    // The counts are all zero, since file 1 was started but never finished. A started file alone
    // does not appear in the summary.
    s.summary = TransferSummary{0, 0, 0, 0, TransferRunStatus::cancelled};
  });
}

TEST(TransferRunnerTest, AFinishedRunIgnoresCancelAndClosesOnDone) {
  auto finished = runner(runnerSurveyOf({10}));
  // The summary is what makes the run over. With it set, the cancel tap opens no alert, as there
  // is nothing left to stop.
  finished.summary = TransferSummary{1, 0, 0, 10, TransferRunStatus::completed};
  TestStore<R> store(finished);
  store.send(R::cancelButtonTapped{});
  store.send(R::doneButtonTapped{});
  store.receive(said(D::didDismiss{}));
}

TEST(TransferRunnerTest, RevealInFileManagerRevealsTheOneCopy) {
  auto shown = std::make_shared<std::vector<std::vector<URL>>>();
  TestStore<R> store(runner(runnerSurveyOf({10})), R{}, [&](DependencyValues& values) {
    // This button goes through its own dependency and not through the client for the step after a
    // transfer. It hands over the one URL that was tapped.
    values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[shown](std::vector<URL> urls) { shown->push_back(urls); }});
  });
  const auto url = URL::fileURL("/media/jo/Backup/Photos/IMG_0.RAF", false);
  store.send(R::revealInFileManagerButtonTapped{url});
  EXPECT_EQ(*shown, (std::vector<std::vector<URL>>{{url}}));
}

// A run copies once: its view may show again (a second `task`), and only
// removing the runner ends the copy.
TEST(TransferRunnerTest, ARunCopiesOnceAndEndsWhenItsRunnerIsRemoved) {
  ScriptedCopy copy;
  using F = TransferFeature;
  auto form = F::State(FileKindFilter::defaultFilter(), SharedReader<std::vector<SettingsOption>>::constant({}));
  form.runner = runner(runnerSurveyOf({10, 20}));
  const auto toRunner = [](R::Action action) {
    return F::runner{PresentationAction<R::Action>::presented(std::move(action))};
  };
  TestStore<F> store(form, F{}, [&](DependencyValues& values) { copy.install(values); });
  // The first `task` sets `copyStarted`, and the second finds it set and does nothing. Without
  // that flag the view showing again would start another copy of the same files.
  store.send(toRunner(R::task{}), [](F::State& s) { s.runner->copyStarted = true; });
  store.send(toRunner(R::task{}));
  EXPECT_EQ(copy.calls(), 1u);
  copy.feed.yield(TransferEvent::started(runnerFileAt(0)));
  store.receive(toRunner(got(TransferEvent::started(runnerFileAt(0)))), [](F::State& s) { s.runner->current = runnerFileAt(0); });
  // Empty means that the stream is still open, so the second `task` did not replace or end the
  // first copy.
  EXPECT_EQ(copy.ending(), std::nullopt);

  // Dismissal takes the runner out of the form, and the copy's effect ends with it. No
  // confirmation is asked on this path.
  store.send(F::runner{PresentationAction<R::Action>::dismiss()}, [](F::State& s) { s.runner = std::nullopt; });
  EXPECT_EQ(copy.awaitEnding(), AsyncStreamTermination::cancelled);
}

// The two calls differ after reporting: `reveal` returns, while `open` also throws, so a test that
// reaches it by mistake sees the failure as an error too.
TEST(NextStepClientTest, TheTestValueReportsEachCall) {
  const auto client = NextStepClient::testValue();
  const std::vector<URL> files{URL::fileURL("/tmp/a.RAF", false)};
  {
    // Scoped by the braces so that this expectation ends before the next one begins, and each one
    // counts its own issue.
    ExpectedIssues issue("Unimplemented: 'NextStepClient.reveal'");
    client.reveal(files);
    EXPECT_EQ(issue.matched(), 1);
  }
  ExpectedIssues issue("Unimplemented: 'NextStepClient.open'");
  EXPECT_THROW(client.open(files, URL::fileURL("/usr/share/applications/x.desktop", false)), UnimplementedError);
  EXPECT_EQ(issue.matched(), 1);
}

// Both defaults are null pointers, so a ledger is there only when someone sets one, as the test of
// the run's events does. Code that takes the value from this key has to allow for null.
TEST(NextStepClientTest, NoLedgerIsInstalledOutsideTheApplication) {
  EXPECT_EQ(TransferLedgerKey::testValue(), nullptr);
  EXPECT_EQ(TransferLedgerKey::liveValue(), nullptr);
}

}  // namespace
}  // namespace pelora
