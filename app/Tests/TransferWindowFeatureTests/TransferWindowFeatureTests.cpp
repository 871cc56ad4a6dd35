// The transfer window feature with the test store: the watch of cards and
// cameras over scripted change streams and a scripted date, the transfer it
// shows for each way the window opens, closing the window during a run, and
// the messages it passes up.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "Clocks/Clock.h"
#include "Concurrency/TaskPool.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "Fixtures.h"
#include "SettingsModel/PreferenceKeys.h"
#include "TransferModel/DestinationVolumeClient.h"
#include "TransferWindowFeature/TransferWindowFeature.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using namespace testing_transfer_window;
using F = TransferWindowFeature;
using Child = TransferToProjectFeature;
using Form = TransferFeature;
using Runner = TransferRunnerFeature;

const ProjectDatabaseReference kReference(URL::fileURL("/projects/Trip.peloraproject/Project.sqlite", false));
// Two files, the same number as the copy request that running() puts into its state.
const SourceSurvey kSurvey = surveyOf(card("CARD"), {"A.RAF", "B.JPG"});

// The path is made from the name, so two calls with the same arguments give equal volumes. That
// lets a test mount "OLD", remove it and mount it again as the same card.
SourceVolume volume(const std::string& name, bool isCameraCard = true) {
  return SourceVolume{URL::fileURL("/media/jo/" + name, true), name, true, true, isCameraCard, std::nullopt,
                      std::nullopt};
}

F::Action told(F::Delegate::Case message) { return F::delegate{std::move(message)}; }
F::Action toChild(Child::Action action) {
  return F::transfer{PresentationAction<Child::Action>::presented(std::move(action))};
}
// A runner's message as the window receives it: inside the form, inside the presented transfer.
// Sending it by hand scripts the outcome of a run.
F::Action fromRunner(Runner::Delegate::Case message) {
  return toChild(Child::transfer{
      Form::runner{PresentationAction<Runner::Action>::presented(Runner::delegate{std::move(message)})}});
}

// Mounted volumes and connected cameras that the test changes, their change
// streams (fed by the test), and a date that follows the test clock.
struct Devices {
  // Guards the two lists and the storing of the stream continuations, since the client closures
  // may run on other threads than the test.
  std::mutex mutex;
  std::vector<SourceVolume> volumes;
  std::vector<ConnectedCamera> cameras;
  // Empty until the watch asks for its changes. mount() and connect() dereference their
  // continuation without a check, so a test sends the task and receives its first reports before
  // calling them.
  std::optional<AsyncStream<std::monostate>::Continuation> volumeChanges;
  std::optional<AsyncStream<std::monostate>::Continuation> cameraChanges;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  // Initialised from the clock, so `clock` has to be declared before it.
  const Clock::Instant start = clock->now();

  // Installs the clock, the date and both clients. The closures hold a plain pointer to this
  // object, which therefore has to outlive the store that calls them.
  void prepare(DependencyValues& values) {
    values.set<ContinuousClockKey>(clock);
    // The date moves with the test clock: after advance(1s) it is exactly one second past its
    // base. Code that compares dates and code that sleeps thus agree on the time.
    values.set<DateGenerator>(DateGenerator{[this] {
      const double elapsed = std::chrono::duration<double>(clock->now() - start).count();
      return Date(800'000'000 + elapsed);
    }});
    SourceVolumeClient volumeClient;
    volumeClient.mountedVolumes = [this] {
      std::lock_guard lock(mutex);
      return volumes;
    };
    // Each call makes a new stream and replaces the stored continuation, so the test feeds the
    // latest subscriber.
    volumeClient.changes = [this] {
      auto [stream, continuation] = AsyncStream<std::monostate>::makeStream();
      std::lock_guard lock(mutex);
      volumeChanges = continuation;
      return std::move(stream);
    };
    values.set<SourceVolumeClient>(volumeClient);
    // Begins with the client's test value, because just two of its members are replaced here.
    auto cameraClient = SourceCameraClient::testValue();
    cameraClient.connectedCameras = [this] {
      std::lock_guard lock(mutex);
      return cameras;
    };
    cameraClient.changes = [this] {
      auto [stream, continuation] = AsyncStream<std::monostate>::makeStream();
      std::lock_guard lock(mutex);
      cameraChanges = continuation;
      return std::move(stream);
    };
    values.set<SourceCameraClient>(cameraClient);
  }
  // Stores the new list before signalling, since the signal carries no data and the watch has to
  // read the list itself. The inner block releases the mutex before the yield, so a reader woken
  // by it can take the lock.
  void mount(std::vector<SourceVolume> now) {
    {
      std::lock_guard lock(mutex);
      volumes = std::move(now);
    }
    volumeChanges->yield({});
  }
  // Works as mount() does, for cameras: list first, then the signal, with the lock already
  // released.
  void connect(std::vector<ConnectedCamera> now) {
    {
      std::lock_guard lock(mutex);
      cameras = std::move(now);
    }
    cameraChanges->yield({});
  }
};

// Builds the window's state and its store over the same environment and devices, so what the state
// reads when it is made matches what the store's effects see later.
struct Harness {
  Environment environment;
  std::shared_ptr<Devices> devices = std::make_shared<Devices>();
  std::unique_ptr<TestStore<F>> store;

  // `preferences` are stored before anything reads them.
  explicit Harness(std::function<std::optional<Child::State>()> transfer = {},
                   std::map<std::string, std::string> preferences = {}) {
    for (const auto& [key, text] : preferences) environment.preferences->setText(key, text);
    // Captures copies of the base preparation and of the shared devices pointer, so the closure
    // itself keeps the devices alive for as long as the store holds it.
    auto prepare = [base = environment.prepare(), devices = devices](DependencyValues& values) {
      base(values);
      devices->prepare(values);
      // Sleeps on the test clock, not in real time. A form's volume lookup therefore stays pending
      // until it is cancelled or the test moves the clock by an hour.
      values.set<DestinationVolumeClient>(DestinationVolumeClient{[](const std::vector<RootURL>& roots) {
        // A resolution outlasts any test unless the clock moves an hour.
        dependency<ContinuousClockKey>()->sleep(std::chrono::hours(1));
        return volumesOf(roots);
      }});
    };
    // `transfer` is called inside the dependencies, so a child state it makes is created under the
    // test's clients and preferences too.
    auto state = withDependencies(prepare, [&] { return F::State(transfer ? transfer() : std::nullopt); });
    store = std::make_unique<TestStore<F>>(std::move(state), F{}, prepare);
  }
  TestStore<F>& operator*() { return *store; }
  // A fresh transfer as the window makes it.
  Child::State fresh(Handoff handoff, std::optional<TransferPreset::ID> preset = std::nullopt) const {
    return environment.with([&] { return Child::State(handoff, preset, newForm()); });
  }
};

// A transfer of a ready form whose run is under way, for project `reference`.
std::function<std::optional<Child::State>()> running(std::optional<TransferSummary> summary = std::nullopt) {
  // Returns a function and not a state, because the state has to be made later, inside the
  // harness's dependencies. Identifier 8 is used for the request, the copy request and the runner,
  // which have to agree.
  return [summary] {
    Child::State state(Handoff::toNewProject(), std::nullopt, readyForm(kSurvey));
    state.transferId = UUID::fromInteger(8);
    state.projectReference = kReference;
    state.runningTransfer = ProjectTransferStart{
        TransferCopyRequest{UUID::fromInteger(8), rootAt("/media/jo/Backup/Photos"), std::nullopt, 2}, kReference};
    state.transfer.runner = Runner::State(TransferRunID{UUID::fromInteger(8)}, state.transfer.settings, {}, kSurvey);
    // An empty summary means that the run is still under way. With a summary the runner is still
    // shown, but the window no longer counts the transfer as running.
    state.transfer.runner->summary = summary;
    return std::optional(std::move(state));
  };
}

TEST(TransferWindowWatchTest, CardsAreReportedWhenTheyArriveNotWhenTheyWereThere) {
  Harness h;
  auto& store = *h;
  // Set directly, without a signal: nothing is watching yet, and this is the card that was there
  // before.
  h.devices->volumes = {volume("OLD")};
  auto watch = store.send(F::task{});
  // The first look reports that a card is mounted, but no cameraCardDetected follows for it.
  store.receive(F::cameraCardMountedChanged{true}, [](F::State& s) { s.isCameraCardMounted.set(true); });
  store.receive(F::cameraConnectedChanged{false});
  // A disk that is no camera card changes nothing.
  h.devices->mount({volume("OLD"), volume("DISK", false)});
  // DISK must cause no action. If it did, that action would turn up ahead of the one expected next
  // and fail the test.
  store.advance(1s);
  // Two cards in one change: the first is reported.
  h.devices->mount({volume("OLD"), volume("DISK", false), volume("B"), volume("C")});
  // B comes before C in the new list and is the one reported; C gets no report of its own. The
  // mounted flag was true already, so no change of it is sent.
  store.receive(F::cameraCardDetected{volume("B")});
  store.receive(told(F::Delegate::didRequestOpenForCameraCard{}));
  // The last card goes, then comes back.
  h.devices->mount({volume("DISK", false)});
  // DISK is still mounted, so the flag follows camera cards and not whether there are volumes at
  // all.
  store.receive(F::cameraCardMountedChanged{false}, [](F::State& s) { s.isCameraCardMounted.set(false); });
  h.devices->mount({volume("OLD")});
  store.receive(F::cameraCardMountedChanged{true}, [](F::State& s) { s.isCameraCardMounted.set(true); });
  // OLD was there at the start but is reported now. What counts is the list before the change, not
  // the one the watch began with.
  store.receive(F::cameraCardDetected{volume("OLD")});
  store.receive(told(F::Delegate::didRequestOpenForCameraCard{}));
  // The watch goes on until it is cancelled, so finish() would otherwise find it still at work.
  watch.cancel();
  store.finish();
}

// Between changes the watch holds no thread, and a change still lands.
TEST(TransferWindowWatchTest, TheWatchHoldsNoThreadWhileNothingChanges) {
  Harness h;
  auto& store = *h;
  // The pool is shared with the tests before this one: work of theirs that
  // is still ending would change its blocked count between the two looks.
  ASSERT_TRUE(TaskPool::shared().waitUntilQuiet(30s)) << "the work of earlier tests does not end";
  // Taken before the watch starts. The two comparisons below need this baseline, as the pool may
  // hold blocked threads that have nothing to do with this test.
  const std::size_t blockedBefore = TaskPool::shared().statistics().blocked;
  auto watch = store.send(F::task{});
  store.receive(F::cameraCardMountedChanged{false});
  store.receive(F::cameraConnectedChanged{false});
  store.advance(1s);
  // The watch is waiting at this point. An unchanged count shows that it waits without occupying a
  // pool thread.
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore);
  h.devices->mount({volume("CARD")});
  store.receive(F::cameraCardMountedChanged{true}, [](F::State& s) { s.isCameraCardMounted.set(true); });
  store.receive(F::cameraCardDetected{volume("CARD")});
  store.receive(told(F::Delegate::didRequestOpenForCameraCard{}));
  // Looked at again after a change has been handled, since the watch has gone back to waiting by
  // then.
  EXPECT_EQ(TaskPool::shared().statistics().blocked, blockedBefore);
  watch.cancel();
  store.finish();
}

// Tests both sides of the grace period. A camera listed one second after the start counts as
// already connected, one that appears at six seconds as newly arrived.
TEST(TransferWindowWatchTest, CamerasListedDuringTheGracePeriodAreNeverReported) {
  Harness h;
  auto& store = *h;
  auto watch = store.send(F::task{});
  store.receive(F::cameraCardMountedChanged{false});
  store.receive(F::cameraConnectedChanged{false});
  store.advance(1s);
  const ConnectedCamera early{"cam-1", std::string("X-T5")};
  h.devices->connect({early});
  // The connected flag changes even within the grace period. What is held back is the detection.
  store.receive(F::cameraConnectedChanged{true}, [](F::State& s) { s.isCameraConnected.set(true); });
  store.advance(5s);
  const ConnectedCamera late{"cam-2", std::nullopt};
  // cam-1 is still in the list after the grace period and stays unreported, because it was already
  // known. Just cam-2 is new.
  h.devices->connect({early, late});
  store.receive(F::cameraDetected{late});
  // A camera leads to the same request as a card, so the receiver of the message does not tell the
  // two apart.
  store.receive(told(F::Delegate::didRequestOpenForCameraCard{}));
  h.devices->connect({});
  store.receive(F::cameraConnectedChanged{false}, [](F::State& s) { s.isCameraConnected.set(false); });
  watch.cancel();
  store.finish();
}

TEST(TransferWindowWatchTest, ADetectionAsksForTheWindowOnlyWhenAllowedAndIdle) {
  struct Case {
    bool preference;
    bool runs;
    bool asks;
  };
  // The first row is the one that asks. The second has the preference switched off, and the third
  // has it on but a transfer running.
  for (const auto& c : std::vector<Case>{{true, false, true}, {false, false, false}, {true, true, false}}) {
    Harness h(c.runs ? running() : std::function<std::optional<Child::State>()>{},
              {{"openTransferWhenCameraCardDetected", c.preference ? "true" : "false"}});
    auto& store = *h;
    // Sent directly, without the watch, so the test is about the decision alone. Where no request
    // is expected, one that came anyway would fail the exhaustive store.
    store.send(F::cameraCardDetected{volume("CARD")});
    if (c.asks) store.receive(told(F::Delegate::didRequestOpenForCameraCard{}));
    store.send(F::cameraDetected{{"cam", std::nullopt}});
    if (c.asks) store.receive(told(F::Delegate::didRequestOpenForCameraCard{}));
  }
}

TEST(TransferWindowTest, EachWayOfOpeningShowsTheTransferItAskedFor) {
  Harness h({}, {{"lastUsedTransferHandoff", R"({"transferOnly":{}})"}});
  auto& store = *h;
  // Shown without a request: the remembered hand-off.
  store.send(F::windowVisibilityChanged{true}, [&](F::State& s) { s.transfer = h.fresh(Handoff::toNothing()); });
  // A user's request for a project changes the shown transfer, not what is
  // remembered; a camera card's request keeps it.
  store.send(F::openRequestedByUser{projectID(3)}, [](F::State& s) { s.transfer->handoff = Handoff::toProject(projectID(3)); });
  // Project 3 is already shown and stays: the card's request for project 4 changes nothing while a
  // transfer is open.
  store.send(F::openRequestedByCameraCard{projectID(4)});
  store.send(F::openRequestedByUser{std::nullopt});
  // Opening the window for a project leaves the remembered hand-off alone, unlike a choice made in
  // the transfer itself.
  EXPECT_EQ(store.state().lastUsedTransferHandoff.get(), Handoff::toNothing());
  store.send(F::windowVisibilityChanged{false}, [](F::State& s) { s.transfer = std::nullopt; });
  // A camera card's request makes its project the new transfer's.
  store.send(F::openRequestedByCameraCard{projectID(4)},
             [&](F::State& s) { s.transfer = h.fresh(Handoff::toProject(projectID(4))); });
  // An answer while no transfer is shown is dropped.
  store.send(F::windowVisibilityChanged{false}, [](F::State& s) { s.transfer = std::nullopt; });
  // No state change and no further action are expected. There is no child that could take the
  // answer.
  store.send(F::projectReadyForHandoff{UUID::fromInteger(1), HandoffResult::success(kReference)});
  EXPECT_TRUE(store.state().activeTransferIds().empty());
}

TEST(TransferWindowTest, NothingRemembered_ANewProject_AndNoRequestChangesARunningTransfer) {
  Harness h(running());
  auto& store = *h;
  EXPECT_TRUE(store.state().isTransferRunning());
  EXPECT_EQ(store.state().activeTransferIds(), (std::set<UUID>{UUID::fromInteger(8)}));
  // A user's request would change the hand-off of an idle transfer. Here the run is under way, so
  // none of these three sends changes anything.
  store.send(F::openRequestedByUser{projectID(3)});
  store.send(F::openRequestedByCameraCard{projectID(3)});
  store.send(F::windowVisibilityChanged{true});

  // With no stored preference, a transfer opened without a project falls back to a new project.
  Harness empty;
  (*empty).send(F::openRequestedByUser{std::nullopt},
                [&](F::State& s) { s.transfer = empty.fresh(Handoff::toNewProject()); });
}

TEST(TransferWindowTest, ClosingDuringARunWaitsForTheRunsCancellation) {
  for (bool confirms : {true, false}) {
    Harness h(running());
    auto& store = *h;
    // The run's own confirmation is the runner's; only the window's side is asserted here.
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::closeWindowButtonTapped{},
               [](F::State& s) { s.windowRequest = F::WindowRequest::awaitingCloseConfirmation; });
    // The close button does not end the run itself. The request to cancel goes down through the
    // transfer to the form, and the window waits for the answer.
    store.receive(toChild(Child::cancelRunningTransfer{}));
    store.receive(toChild(Child::transfer{Form::cancelRunningTransfer{}}));
    if (confirms) {
      store.send(fromRunner(Runner::Delegate::didCancel{}));
      // The close is confirmed when the transfer says that it was cancelled, not when the button
      // is pressed. The project is then told that its transfer ended.
      store.receive(toChild(Child::delegate{Child::Delegate::didCancelTransfer{kReference}}),
                    [](F::State& s) { s.windowRequest = F::WindowRequest::closeConfirmed; });
      store.receive(told(F::Delegate::didEndTransfer{kReference}));
    } else {
      store.send(fromRunner(Runner::Delegate::didDeclineCancel{}));
      // Declining withdraws the request to close, and the run goes on. No message goes up to the
      // project.
      store.receive(toChild(Child::delegate{Child::Delegate::didDeclineCancelTransfer{}}),
                    [](F::State& s) { s.windowRequest = std::nullopt; });
      EXPECT_TRUE(store.state().isTransferRunning());
    }
    // With exhaustivity off, messages that were passed along but not asserted may be left over.
    // They are dropped before the next round.
    store.skipReceivedActions();
  }
}

TEST(TransferWindowTest, AFinishedRunClosesWithTheWindow) {
  // The run ended with its card pulled and waits for Done: closing is no
  // longer refused, and the window's closing drops it.
  Harness h(running(TransferSummary{1, 0, 0, 1000, TransferRunStatus::sourceRemoved}));
  auto& store = *h;
  // The runner is still there, but it has a summary, so the transfer no longer counts as running.
  EXPECT_FALSE(store.state().isTransferRunning());
  // No windowRequest is set, in contrast to closing during a run, so nothing stands in the way of
  // the window.
  store.send(F::closeWindowButtonTapped{});
  store.send(F::windowVisibilityChanged{false}, [](F::State& s) { s.transfer = std::nullopt; });
}

TEST(TransferWindowTest, ClosingTheWindowCancelsTheTransfersWork) {
  Harness h;
  auto& store = *h;
  store.send(F::windowVisibilityChanged{true}, [&](F::State& s) { s.transfer = h.fresh(Handoff::toNewProject()); });
  // The form resolves a destination's volume, which takes an hour.
  TransferSettings settings;
  // One destination is enough to start the volume lookup, which then sleeps on the test clock.
  settings.destinations = {rootAt("/media/jo/Backup")};
  store.send(toChild(Child::transfer{Form::updateSettings{settings}}),
             [&](F::State& s) { s.transfer->transfer.settings = settings; });
  store.send(F::windowVisibilityChanged{false}, [](F::State& s) { s.transfer = std::nullopt; });
  // The clock is never moved, so the lookup cannot end by itself. The store can finish because
  // dropping the transfer cancelled it.
  store.finish();
}

// Sends each message of the transfer to the window and checks what comes out. Finishing and
// cancelling without a project produce nothing, since there is no project to tell.
TEST(TransferWindowTest, TheTransfersMessagesGoUpWithTheirProject) {
  Harness h([] { return std::optional(Child::State(Handoff::toNewProject(), std::nullopt, newForm())); });
  auto& store = *h;
  const ProjectTransferStart start{TransferCopyRequest{UUID::fromInteger(2), rootAt("/media/jo/Backup"), {}, 3},
                                   kReference};
  // Pairs a message from the transfer with the one expected from the window; an empty second value
  // means that it stops there. A finish with kReference becomes didEndTransfer, the same message
  // that a cancelled run gives.
  const std::vector<std::pair<Child::Delegate::Case, std::optional<F::Delegate::Case>>> cases = {
      {Child::Delegate::didBeginTransfer{start}, F::Delegate::didBeginTransfer{start}},
      {Child::Delegate::didFinishTransfer{std::nullopt}, std::nullopt},
      {Child::Delegate::didFinishTransfer{kReference}, F::Delegate::didEndTransfer{kReference}},
      {Child::Delegate::didCancelTransfer{std::nullopt}, std::nullopt},
      {Child::Delegate::didFailToRecordTransfer{start, "disk full"}, F::Delegate::didFailToRecordTransfer{start, "disk full"}},
      {Child::Delegate::didRequestEditPreset{TransferPreset::ID(UUID::fromInteger(5))},
       F::Delegate::didRequestEditPreset{TransferPreset::ID(UUID::fromInteger(5))}},
      {Child::Delegate::didRequestNewPreset{}, F::Delegate::didRequestNewPreset{}},
      {Child::Delegate::didRequestProjectForHandoff{UUID::fromInteger(6), {TransferHandoff::importIntoNewProject{}}},
       F::Delegate::didRequestProjectForHandoff{UUID::fromInteger(6), {TransferHandoff::importIntoNewProject{}}}},
  };
  for (const auto& [message, expected] : cases) {
    store.send(toChild(Child::delegate{message}));
    // Nothing is received for an empty expectation. A message sent up regardless would still be
    // waiting at the next send and fail the test there.
    if (expected) store.receive(told(*expected));
  }
  // The application's answer reaches the transfer.
  store.send(F::projectReadyForHandoff{UUID::fromInteger(6), HandoffResult::failure("no")});
  // The answer is handed down with its identifier unchanged. This transfer has no request 6 of its
  // own, as the request above was sent by hand, so the answer changes no state and raises no
  // alert.
  store.receive(toChild(Child::projectReadyForHandoff{UUID::fromInteger(6), HandoffResult::failure("no")}));
}

}  // namespace
}  // namespace pelora
