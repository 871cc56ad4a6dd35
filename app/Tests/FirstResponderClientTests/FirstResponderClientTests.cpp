// The focus log's source: which widget takes the keyboard focus, told only
// while a window of the application is active, and nothing once it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <stop_token>

#include "Concurrency/Cancellation.h"
#include "FirstResponderClient/FirstResponderClient.h"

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

struct Window {
  QWidget widget;
  QLineEdit* search = new QLineEdit;
  QLineEdit* unnamed = new QLineEdit;
  Window() {
    search->setObjectName("search");
    auto* layout = new QVBoxLayout(&widget);
    layout->addWidget(search);
    layout->addWidget(unnamed);
  }
};

// What the stream holds now, without waiting; ends the stream.
std::vector<std::string> drain(AsyncStream<std::string>& changes) {
  std::stop_source stopped;
  stopped.request_stop();
  std::vector<std::string> told;
  withStopToken(stopped.get_token(), [&] {
    while (auto next = changes.next()) told.push_back(*next);
  });
  return told;
}

TEST(FirstResponderClient, TellsWhereTheFocusGoesInAnActiveWindow) {
  application();
  Window window;
  window.widget.show();
  window.widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
  window.unnamed->setFocus();  // held at the start: not told

  auto changes = FirstResponderClient::liveValue().focusChanges();
  window.search->setFocus();
  window.unnamed->setFocus();
  EXPECT_EQ(drain(changes), (std::vector<std::string>{"QLineEdit search", "QLineEdit"}));

  window.search->setFocus();  // the stream has ended: no one listens any more
  EXPECT_EQ(changes.next(), std::nullopt);
}

// Hiding the only window takes the focus from every widget once no window
// is active any more: that move is not told.
TEST(FirstResponderClient, FocusLeavingWithTheLastActiveWindowIsNotTold) {
  application();
  Window window;
  window.widget.show();
  window.widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
  window.search->setFocus();

  auto changes = FirstResponderClient::liveValue().focusChanges();
  window.unnamed->setFocus();
  window.widget.hide();
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_EQ(drain(changes), std::vector<std::string>{"QLineEdit"});
}

TEST(FirstResponderClient, TheTestValueTellsNothing) {
  auto changes = FirstResponderClient::testValue().focusChanges();
  EXPECT_EQ(changes.next(), std::nullopt);
}

}  // namespace
}  // namespace pelora
