// The focus log, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <thread>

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

}  // namespace
}  // namespace pelora
