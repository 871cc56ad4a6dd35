// The window's undo stack over its undo manager, and its store glue.
#include <gtest/gtest.h>

#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SQLiteUndo/UndoStack.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

UndoBarrier barrier(const std::string& name) { return {UUID::random(), name, 1}; }

// Titles and both lists are checked after each move, so a stack that drifts from its manager fails
// at the step where it happens.
TEST(UndoStack, MirrorsTheStepsAndLogsItsState) {
  LogCapture capture;
  auto manager = std::make_shared<UndoManager>();
  auto stack = UndoStack::live(manager);
  std::vector<std::string> calls;
  auto step = [&](const std::string& name) {
    // `name` is captured by copy, since the closures run after this call has returned.
    return stack.registerBarrier(
        barrier(name), [&calls, name] { calls.push_back("undo " + name); },
        [&calls, name] { calls.push_back("redo " + name); });
  };
  EXPECT_TRUE(step("Rename Look"));
  EXPECT_TRUE(step("Delete Look"));
  // Both lists read newest first: Delete Look was registered last and is what the next undo takes.
  EXPECT_EQ(stack.currentState(), (UndoStackState{{"Delete Look", "Rename Look"}, {}}));
  EXPECT_EQ(capture.messages("SQLiteUndo", "UndoStack").back(),
            "SQLiteUndo state after register \"Delete Look\"\n  Undo: Delete Look, Rename Look\n  Redo: (empty)");
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Delete Look");

  manager->undo();
  EXPECT_EQ(stack.currentState(), (UndoStackState{{"Rename Look"}, {"Delete Look"}}));
  EXPECT_EQ(manager->redoMenuItemTitle(), "Redo Delete Look");
  manager->redo();
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Delete Look");
  // Puts Delete Look back on the redo side, so that registering Crop has something to drop: the
  // new step lands on Rename Look and empties the redo list.
  manager->undo();
  EXPECT_TRUE(step("Crop"));
  EXPECT_EQ(stack.currentState(), (UndoStackState{{"Crop", "Rename Look"}, {}}));
  EXPECT_FALSE(manager->canRedo());
  EXPECT_EQ(calls, (std::vector<std::string>{"undo Delete Look", "redo Delete Look", "undo Delete Look"}));
}

TEST(UndoStack, WithoutAManagerDropsTheStep) {
  auto manager = std::make_shared<UndoManager>();
  auto stack = UndoStack::live(manager);
  // `manager` is the test's only owner, so the step is refused only if the stack itself keeps no
  // owning reference.
  manager.reset();  // the window released it
  ExpectedIssues issue("No UndoManager set.");
  EXPECT_FALSE(stack.registerBarrier(barrier("Crop"), [] {}, [] {}));
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(stack.currentState(), UndoStackState{});
}

TEST(UndoStack, ASecondLiveManagerIsReportedAndWins) {
  auto first = std::make_shared<UndoManager>();
  auto second = std::make_shared<UndoManager>();
  auto stack = UndoStack::live();
  ExpectedIssues issue("being handed a second UndoManager");
  stack.setUndoManager(first);
  // Handing over the same manager again is no issue: the single match comes from the third call.
  stack.setUndoManager(first);
  stack.setUndoManager(second);
  EXPECT_EQ(issue.matched(), 1);
  stack.registerBarrier(barrier("Crop"), [] {}, [] {});
  EXPECT_TRUE(second->canUndo());
  EXPECT_FALSE(first->canUndo());
}

TEST(UndoStack, AnUndoThatThrowsLeavesTheListsAndFilesNoRedo) {
  auto manager = std::make_shared<UndoManager>();
  auto stack = UndoStack::live(manager);
  // The exception must not come out of `undo()`, and the step stays on the undo list as if nothing
  // had been asked.
  stack.registerBarrier(barrier("Crop"), [] { throw std::runtime_error("disk"); }, [] {});
  manager->undo();
  EXPECT_EQ(stack.currentState(), (UndoStackState{{"Crop"}, {}}));
  EXPECT_FALSE(manager->canRedo());
}

TEST(UndoStack, EverySubscriberReceivesEveryEventInOrder) {
  auto stack = UndoStack::inMemory();
  // Emitted before anyone subscribed, so neither stream may hold it: both must begin with A.
  stack.emit({UndoEvent::Kind::undo, "Lost", {}});
  auto first = stack.events();
  auto second = stack.events();
  stack.emit({UndoEvent::Kind::undo, "A", {}});
  stack.emit({UndoEvent::Kind::redo, "A", {}});
  for (auto* stream : {&first, &second}) {
    // `next()` moves the stream on, so this reads the undo and the following line the redo.
    EXPECT_EQ(stream->next()->name, "A");
    EXPECT_EQ(stream->next()->kind, UndoEvent::Kind::redo);
  }
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(UndoBarrier, CodesItsIdAsText) {
  UndoBarrier barrier{*UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "Crop", 3};
  auto json = encodeJSON(barrier);
  EXPECT_EQ(json, R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Crop","count":3})");
  EXPECT_EQ(decodeJSON<UndoBarrier>(json), barrier);
}

}  // namespace
}  // namespace pelora
