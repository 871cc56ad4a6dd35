// The focus log, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <thread>

#include "Concurrency/TaskPool.h"
#include "FirstResponderClient/FirstResponderClient.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "FirstResponderClientTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST(FirstResponderClient, LogsEachFocusOfTheActiveWindowUntilStopped) {
  application();
  QWidget window;
  auto* button = new QPushButton("button", &window);
  button->setObjectName("button");
  auto* field = new QLineEdit(&window);
  field->setObjectName("search");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(button);
  layout->addWidget(field);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  LogCapture log;
  std::stop_source stop;
  std::thread task([token = stop.get_token()] { FirstResponderClient::liveValue().logFocusChanges(token); });
  auto messages = [&] { return log.messages("PhotoEditor", "ProjectFeature"); };
  // The watch starts on the GUI thread once the task asked for it.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    field->setFocus();
    button->setFocus();
    return messages().size() >= 2;
  }));
  const auto seen = messages();
  EXPECT_EQ(seen[seen.size() - 2], "focus firstResponder: QLineEdit \"search\"");
  EXPECT_EQ(seen.back(), "focus firstResponder: QPushButton \"button\"");

  stop.request_stop();
  task.join();
  field->setFocus();
  EXPECT_EQ(messages(), seen);  // nothing after the stop
}

// A new project window starts its work before the window manager has made
// it active: the log then follows the first window that takes the focus.
TEST(FirstResponderClient, WithoutAnActiveWindowFollowsTheFirstWindowToTakeTheFocus) {
  application();
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  LogCapture log;
  std::stop_source stop;
  std::thread task([token = stop.get_token()] { FirstResponderClient::liveValue().logFocusChanges(token); });
  QCoreApplication::processEvents();  // the watch is connected before any window exists

  QWidget window;
  auto* field = new QLineEdit(&window);
  field->setObjectName("name");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(field);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto messages = [&] { return log.messages("PhotoEditor", "ProjectFeature"); };
  ASSERT_TRUE(QTest::qWaitFor([&] {
    field->clearFocus();
    field->setFocus();
    return !messages().empty();
  }));
  EXPECT_EQ(messages().back(), "focus firstResponder: QLineEdit \"name\"");
  stop.request_stop();
  task.join();
}

// Once the window it follows is gone, the log stays quiet: it does not take
// up whichever window happens to get the focus next.
TEST(FirstResponderClient, WithoutAnActiveWindowStaysQuietOnceTheFollowedWindowIsGone) {
  application();
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  LogCapture log;
  std::stop_source stop;
  std::thread task([token = stop.get_token()] { FirstResponderClient::liveValue().logFocusChanges(token); });
  QCoreApplication::processEvents();
  auto messages = [&] { return log.messages("PhotoEditor", "ProjectFeature"); };

  auto first = std::make_unique<QWidget>();
  auto* name = new QLineEdit(first.get());
  name->setObjectName("name");
  (new QVBoxLayout(first.get()))->addWidget(name);
  first->show();
  first->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(first.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    name->clearFocus();
    name->setFocus();
    return !messages().empty();
  }));
  first.reset();
  const auto seen = messages();

  QWidget second;
  auto* other = new QLineEdit(&second);
  other->setObjectName("other");
  (new QVBoxLayout(&second))->addWidget(other);
  second.show();
  second.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
  other->clearFocus();
  other->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), other);
  EXPECT_EQ(messages(), seen);
  stop.request_stop();
  task.join();
}

// The log's task waits for its stop for as long as its window lives: the
// task pool must count that thread as blocked, or every open project window
// would keep one of its running threads from the rest of the work.
TEST(FirstResponderClient, ItsWaitLeavesTheTaskPoolItsRunningThreads) {
  application();
  auto& pool = TaskPool::shared();
  const auto blockedBefore = pool.statistics().blocked;
  std::stop_source stop;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  pool.submit([token = stop.get_token(), ended] {
    FirstResponderClient::liveValue().logFocusChanges(token);
    *ended = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return pool.statistics().blocked > blockedBefore; }));
  stop.request_stop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended->load(); }));
}

}  // namespace
}  // namespace pelora
