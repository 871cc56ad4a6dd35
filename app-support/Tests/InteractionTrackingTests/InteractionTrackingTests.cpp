/*
 * Checks how interactions are recorded and what depends on them. A tracker keeps a set of active
 * ids and logs a line when the set changes; begin and end helpers apply the same rule to a shared
 * tracker, reached through interactionTracker(). TrackingGesture turns a press on a widget into
 * such an interaction, and pausedDuringInteraction holds back a stream's values while a matching
 * one is active. The stream tests feed values by hand, and one of them uses a second thread
 * because its reader has to block.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "InteractionTracking/InteractionTracker.h"
#include "InteractionTracking/TrackingGesture.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

QApplication& application() {
  static int argc = 1;
  // QApplication refers to this storage for as long as it exists, hence the statics.
  static char name[] = "InteractionTrackingTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Narrows the capture to the tracker's own messages, so the tests can compare whole lists without
// other logging getting in.
std::vector<std::string> logged(const LogCapture& capture) {
  return capture.messages("PhotoEditor", "InteractionTracking");
}

TEST(InteractionTrackingTests, BeginAndEndChangeAndLogOnlyWhatTheyChange) {
  LogCapture capture;
  InteractionTracker tracker;
  tracker.begin(InteractionID::slider("x"));
  // Repeats an active id, so neither the set nor the log changes: the list below has a single
  // "slider:x Begin".
  tracker.begin(InteractionID::slider("x"));
  tracker.setActive(true, InteractionID::toggle("x"));
  // The kind is part of the identity, so a slider and a toggle both named "x" are two entries.
  EXPECT_EQ(tracker.active, (std::set{InteractionID::slider("x"), InteractionID::toggle("x")}));
  tracker.end(InteractionID::gesture("x"));  // not active: nothing
  tracker.end(InteractionID::slider("x"));
  tracker.setActive(false, InteractionID::toggle("x"));
  EXPECT_TRUE(tracker.active.empty());
  EXPECT_EQ(logged(capture), (std::vector<std::string>{"slider:x Begin", "toggle:x Begin", "slider:x End",
                                                       "toggle:x End"}));
}

// An id matches on kind and name together, while a bare kind matches whatever the name is. With
// slider "exposure" active, slider "tint" is inactive but the slider kind is active.
TEST(InteractionTrackingTests, PauseConditionsLookAtAnyTheOneOrTheKind) {
  InteractionTracker tracker;
  tracker.begin(InteractionID::slider("exposure"));
  EXPECT_TRUE(tracker.isInteracting());
  EXPECT_TRUE(tracker.isActive(InteractionID::slider("exposure")));
  EXPECT_FALSE(tracker.isActive(InteractionID::toggle("exposure")));
  EXPECT_FALSE(tracker.isActive(InteractionID::slider("tint")));
  EXPECT_TRUE(tracker.isActive(InteractionID::Kind::slider));
  EXPECT_FALSE(tracker.isActive(InteractionID::Kind::gesture));
  EXPECT_FALSE(InteractionTracker{}.isInteracting());
  EXPECT_EQ(InteractionID::gesture("crop").description(), "gesture:crop");
  EXPECT_EQ(InteractionID::toggle("").description(), "toggle:");
}

TEST(InteractionTrackingTests, RepeatedBeginsWriteTheSharedRegisterOnce) {
  LogCapture capture;
  auto tracker = interactionTracker();
  // Every write of a shared value, equal or not, reaches the cache's subscribers.
  int writes = 0;
  auto subscription = dependency<SharedReferencesKey>()->subscribe([&] { ++writes; });
  beginInteraction(tracker, InteractionID::gesture("crop"));
  // Uses a second handle on purpose. It sees the same shared tracker with crop already active, so
  // the helper skips the write and the count stays at 1.
  beginInteraction(interactionTracker(), InteractionID::gesture("crop"));
  EXPECT_EQ(writes, 1);
  endInteraction(tracker, InteractionID::gesture("crop"));
  // The id is already gone, so this adds no second End to the log.
  endInteraction(tracker, InteractionID::gesture("crop"));
  EXPECT_TRUE(interactionTracker().get().active.empty());
  EXPECT_EQ(logged(capture), (std::vector<std::string>{"gesture:crop Begin", "gesture:crop End"}));
}

// A press on a tracked widget, and the ways it can end.
TEST(InteractionTrackingTests, APressIsAnInteractionUntilItEndsOneWayOrAnother) {
  application();
  const auto crop = InteractionID::gesture("crop");
  const auto isActive = [&] { return interactionTracker().get().isActive(crop); };
  struct Case {
    const char* name;
    // The pointer is passed by reference so that the case which deletes the widget can also null
    // it for the code after.
    std::function<void(QWidget*&)> end;
  };
  const std::vector<Case> cases = {
      {"released", [](QWidget*& w) { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6)); }},
      {"hidden", [](QWidget*& w) { w->hide(); }},
      {"grab lost",
       [](QWidget*& w) {
         // Sent directly to the widget, so the case does not depend on the platform taking a mouse
         // grab away.
         QEvent ungrab(QEvent::UngrabMouse);
         QCoreApplication::sendEvent(w, &ungrab);
       }},
      {"destroyed",
       [](QWidget*& w) {
         delete w;
         w = nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    auto* widget = new QWidget;
    widget->resize(40, 40);
    widget->show();
    new TrackingGesture(widget, "crop");
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Moving during the press must not begin again: the log checked below holds one Begin despite
    // two moves.
    QTest::mouseMove(widget, QPoint(6, 6));
    QTest::mouseMove(widget, QPoint(7, 7));
    EXPECT_TRUE(isActive());
    c.end(widget);
    EXPECT_FALSE(isActive());
    EXPECT_EQ(logged(capture), (std::vector<std::string>{"gesture:crop Begin", "gesture:crop End"}));
    // Does nothing in the destroyed case, where the pointer is null by now. The other cases still
    // own their widget here.
    delete widget;
  }
}

TEST(InteractionTrackingTests, AWidgetNeverPressedWritesNothingWhenHiddenOrDestroyed) {
  application();
  LogCapture capture;
  // Begins the interaction by hand, with no press, so the gesture made below has nothing of its
  // own to end.
  interactionTracker().withLock([](InteractionTracker& t) { t.begin(InteractionID::gesture("crop")); });
  {
    // The inner block destroys the widget after hiding it, so both ways of ending are tried before
    // the checks.
    QWidget widget;
    new TrackingGesture(&widget, "crop");
    widget.show();
    widget.hide();
  }
  // Another control's interaction of the same name is left alone.
  EXPECT_TRUE(interactionTracker().get().isActive(InteractionID::gesture("crop")));
  EXPECT_EQ(logged(capture), std::vector<std::string>{"gesture:crop Begin"});
}

// An upstream whose consumer can be awaited: `waitForCalls(n)` returns once
// `next` has been entered n times, so every value before the n-th is taken.
struct CountingSource final : detail::StreamSource<int> {
  explicit CountingSource(AsyncStream<int> inner) : inner(std::move(inner)) {}
  std::optional<int> next() override {
    {
      // The lock covers the count alone and is released before inner.next(), which may block.
      // Holding it longer would keep waitForCalls from ever seeing the new count.
      std::lock_guard lock(mutex);
      ++calls;
    }
    changed.notify_all();
    return inner.next();
  }
  void cancel() override { inner.cancel(); }
  void waitForCalls(int count) {
    std::unique_lock lock(mutex);
    // The predicate covers calls made before the wait started as well as spurious wakeups.
    changed.wait(lock, [&] { return calls >= count; });
  }
  AsyncStream<int> inner;
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
};

TEST(InteractionTrackingTests, APausedStreamPassesTheLatestValueOnceWhenTheInteractionEnds) {
  auto tracker = interactionTracker();
  // Begun before the consumer starts, so that even the first value meets an active interaction.
  beginInteraction(tracker, InteractionID::slider("x"));
  auto [values, feed] = AsyncStream<int>::makeStream();
  // The test keeps its own share of the source, since it must wait on the counter after the stream
  // has been built from it.
  auto source = std::make_shared<CountingSource>(std::move(values));
  auto paused = pausedDuringInteraction(AsyncStream<int>::fromSource(source));

  std::optional<int> first;
  // Reading blocks until the interaction ends, so it needs its own thread; the test thread is the
  // one that ends it.
  std::thread consumer([&] { first = paused.next(); });
  for (int value : {1, 2, 3}) feed.yield(value);
  source->waitForCalls(4);  // 1, 2 and 3 are taken, all held back
  endInteraction(tracker, InteractionID::slider("x"));
  // The join makes it safe to read first, which the other thread wrote.
  consumer.join();
  EXPECT_EQ(first, 3);
  feed.yield(4);
  EXPECT_EQ(paused.next(), 4);  // 3 was not passed twice
}

TEST(InteractionTrackingTests, StreamsPausedForOneInteractionOrKindIgnoreOthers) {
  // Shares its name with the slider that byID waits for, but not its kind, and differs from
  // byKind's kind as well.
  beginInteraction(interactionTracker(), InteractionID::toggle("before"));
  auto [values, feed] = AsyncStream<int>::makeStream();
  auto [kindValues, kindFeed] = AsyncStream<int>::makeStream();
  auto byID = pausedDuringInteraction(std::move(values), InteractionID::slider("before"));
  auto byKind = pausedDuringInteraction(std::move(kindValues), InteractionID::Kind::gesture);
  feed.yield(1);
  kindFeed.yield(2);
  // Both reads run on the test thread while the toggle is still active, so they return because
  // neither stream counts it as a reason to wait.
  EXPECT_EQ(byID.next(), 1);
  EXPECT_EQ(byKind.next(), 2);
}

}  // namespace
}  // namespace pelora
