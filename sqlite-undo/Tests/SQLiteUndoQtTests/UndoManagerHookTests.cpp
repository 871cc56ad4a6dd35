/*
 * Drives a real widget through show, manager change and hide, recording each manager the hook
 * sends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "SQLiteUndoQt/UndoManagerHook.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

TEST(UndoManagerHook, SendsTheManagerWhenShownAndWhenItChanges) {
  int argc = 1;
  char name[] = "tests";
  char* argv[] = {name};
  // Qt needs the application object before any widget is made.
  QApplication application(argc, argv);
  std::vector<std::shared_ptr<UndoManager>> sent;
  auto first = std::make_shared<UndoManager>();
  auto second = std::make_shared<UndoManager>();
  {
    QWidget root;
    auto* hook = new UndoManagerHook(&root, [&](std::shared_ptr<UndoManager> manager) {
      sent.push_back(manager);
      return StoreTask();
    });
    hook->setUndoManager(first);
    EXPECT_TRUE(sent.empty());  // not on screen yet
    root.show();
    hook->setUndoManager(first);  // the same manager: nothing new
    hook->setUndoManager(second);
    root.hide();
    root.show();
  }
  // The first show sends `first`; the repeat equals sentManager_ and is skipped; the change sends
  // `second`; the hide and new show send `second` again.
  EXPECT_EQ(sent, (std::vector<std::shared_ptr<UndoManager>>{first, second, second}));
}

}  // namespace
}  // namespace pelora
