#include <gtest/gtest.h>

#include <thread>

#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

TEST(UndoManager, NestedGroupsFoldIntoOneNamedStep) {
  UndoManager manager;
  std::vector<int> ran;
  int changes = 0;
  manager.setChangeCallback([&] { ++changes; });
  manager.beginUndoGrouping();
  manager.setActionName("Rotate");
  manager.registerUndo(nullptr, [&] { ran.push_back(1); });
  manager.beginUndoGrouping();
  manager.registerUndo(nullptr, [&] { ran.push_back(2); });
  manager.endUndoGrouping();
  manager.endUndoGrouping();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(manager.undoMenuItemTitle(), "Undo Rotate");
  manager.undo();
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
  EXPECT_FALSE(manager.canUndo());
  EXPECT_FALSE(manager.canRedo());  // nothing registered while undoing
  EXPECT_EQ(manager.redoMenuItemTitle(), "Redo");
}

// A handler that registers its opposite makes undo and redo alternate.
TEST(UndoManager, WhatAnUndoRegistersIsItsRedo) {
  UndoManager manager;
  int value = 1;
  std::function<void(int)> set = [&](int next) {
    int old = value;
    value = next;
    manager.registerUndo(nullptr, [&, old] { set(old); });
  };
  manager.setActionName("Set");
  set(2);
  manager.undo();
  EXPECT_EQ(value, 1);
  EXPECT_EQ(manager.redoMenuItemTitle(), "Redo Set");
  manager.redo();
  EXPECT_EQ(value, 2);
  EXPECT_EQ(manager.undoMenuItemTitle(), "Undo Set");
  manager.undo();
  set(3);  // a new step empties redo
  EXPECT_FALSE(manager.canRedo());
}

TEST(UndoManager, KeepsAtMostTheLevelsAskedFor) {
  UndoManager manager;
  manager.setLevelsOfUndo(2);
  for (const char* name : {"A", "B", "C"}) {
    manager.setActionName(name);
    manager.registerUndo(nullptr, [] {});
  }
  EXPECT_EQ(manager.undoActionName(), "C");
  manager.undo();
  EXPECT_EQ(manager.undoActionName(), "B");
  manager.undo();
  EXPECT_FALSE(manager.canUndo());  // A was dropped
  manager.setActionName("D");
  manager.registerUndo(nullptr, [] {});
  manager.removeAllActions();
  EXPECT_FALSE(manager.canUndo());
}

// One target's actions leave both stacks, and a step left empty goes with
// them; the others keep their order. While another thread holds the manager
// the trying form does nothing.
TEST(UndoManager, RemovingATargetsActionsTakesOnlyItsSteps) {
  UndoManager manager;
  auto kept = std::make_shared<int>(1);
  auto gone = std::make_shared<int>(2);
  for (const char* name : {"A", "B", "C"}) {
    manager.setActionName(name);
    manager.registerUndo(std::string(name) == "B" ? gone : kept, [] {});
  }
  manager.undo();  // C to redo
  manager.setActionName("D");
  manager.beginUndoGrouping();
  manager.registerUndo(gone, [] {});
  manager.registerUndo(kept, [] {});
  manager.endUndoGrouping();  // a step of both: stays with one action
  manager.beginUndoGrouping();
  std::thread other([&] { EXPECT_FALSE(manager.tryRemoveAllActions(gone.get())); });
  other.join();
  manager.endUndoGrouping();
  manager.removeAllActions(gone.get());
  EXPECT_EQ(manager.undoActionName(), "D");
  manager.undo();
  EXPECT_EQ(manager.undoActionName(), "A");
  EXPECT_TRUE(manager.tryRemoveAllActions(kept.get()));
  EXPECT_FALSE(manager.canUndo());
  EXPECT_FALSE(manager.canRedo());
}

// Another thread's registration during an undo waits, then is a new step.
TEST(UndoManager, ARegistrationFromAnotherThreadDuringAnUndoIsANewStep) {
  UndoManager manager;
  std::thread other;
  manager.setActionName("First");
  manager.registerUndo(nullptr, [&] {
    other = std::thread([&] {
      manager.setActionName("Second");
      manager.registerUndo(nullptr, [] {});
    });
    manager.registerUndo(nullptr, [] {});  // the redo of First
  });
  manager.undo();
  other.join();
  EXPECT_EQ(manager.undoActionName(), "Second");
  EXPECT_FALSE(manager.canRedo());  // the new step emptied redo
}

}  // namespace
}  // namespace pelora
