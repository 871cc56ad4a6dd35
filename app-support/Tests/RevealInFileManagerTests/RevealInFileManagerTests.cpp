/*
 * Runs revealInFileManager against a dbus-daemon that each bus test starts for itself, so what
 * answers on the bus is decided by the test and not by the desktop session. One bus test registers
 * a fake file manager and reads back the URIs it was sent; the other registers none and looks at
 * the folder handed to the open callback instead. Both are skipped when the daemon gives no
 * address. The last two tests need no bus: they cover the effect value with its reporting default,
 * and the button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <fstream>
#include <mutex>

#include "IssueReporting/IssueReporting.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

QApplication& application() {
  // QApplication keeps references to argc and argv, so they are static and live as long as it
  // does.
  static int argc = 1;
  static char name[] = "RevealInFileManagerTests";
  static char* argv[] = {name, nullptr};
  // The platform plugin is chosen while QApplication is constructed, so this has to come first. A
  // platform already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A private message bus of this test: no service files, so nothing is
// started on demand and only what the test registers answers.
class PrivateBus {
 public:
  // Writes a configuration, starts the daemon and takes its address from the first line it prints.
  // An early return leaves the address empty, which the tests take as the sign to skip.
  PrivateBus() {
    const std::string config = (folder_.path() / "bus.conf").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // daemon reads the file.
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder_.path().string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) return;
    // Without forking, the daemon stays the direct child of process_, so the kill in the
    // destructor reaches it. Its address goes to descriptor 1, the standard output read below.
    process_.start(daemon, {"--config-file=" + QString::fromStdString(config), "--nofork", "--nopidfile",
                            "--print-address=1"});
    if (!process_.waitForStarted(10000)) return;
    // Output may arrive in pieces, so wait for a whole line. A wait that times out or a daemon
    // that exits ends the loop.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    address_ = process_.readLine().trimmed().toStdString();
  }
  ~PrivateBus() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  // Empty when the daemon could not start.
  const std::string& address() const { return address_; }

 private:
  // Declared before process_ and so destroyed after it: the folder with the configuration and the
  // socket outlives the daemon.
  testing::TemporaryDirectory folder_;
  QProcess process_;
  std::string address_;
};

// Stands in for a file manager: records the calls of ShowItems.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems" || message.arguments().size() != 2) return false;
    {
      // Calls arrive on the serving thread while the test reads on its own. The entry is stored
      // before the reply goes out, so a caller that has its reply finds its call recorded.
      std::lock_guard lock(mutex);
      shown.push_back(message.arguments().at(0).toStringList());
    }
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override {
    return R"(<interface name="org.freedesktop.FileManager1"><method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method></interface>)";
  }
  std::mutex mutex;
  std::vector<QStringList> shown;
};

TEST(RevealInFileManagerTests, TheFileManagerIsAskedToShowTheItemsInOrder) {
  application();
  PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";

  // The file manager answers on a thread of its own, so the caller's
  // blocking call can be served.
  QThread serving;
  serving.start();
  auto* fake = new FakeFileManager;
  // Qt delivers the calls in the thread the object lives in. Left in this thread, the fake could
  // not answer while revealInFileManager blocks it.
  fake->moveToThread(&serving);
  auto service = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "fake-file-manager");
  ASSERT_TRUE(service.isConnected());
  ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", fake));
  // The name is claimed last, so whoever finds it on the bus also finds the object behind it.
  ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

  std::vector<URL> opened;
  const auto open = [&](const URL& folder) { opened.push_back(folder); };
  // The space must arrive as %20, and the folder must keep its trailing slash.
  const std::vector<URL> items = {URL::fileURL("/photos/b.jpg"), URL::fileURL("/photos/a b.jpg"),
                                  URL::fileURL("/exports/", DirectoryHint::isDirectory)};
  EXPECT_TRUE(revealInFileManager(items, bus.address(), open));
  // An empty list is still sent as a call, which is why a second, empty entry is recorded below.
  EXPECT_TRUE(revealInFileManager({}, bus.address(), open));
  EXPECT_TRUE(opened.empty());
  {
    std::lock_guard lock(fake->mutex);
    ASSERT_EQ(fake->shown.size(), 2u);
    EXPECT_EQ(fake->shown[0], (QStringList{"file:///photos/b.jpg", "file:///photos/a%20b.jpg", "file:///exports/"}));
    EXPECT_TRUE(fake->shown[1].isEmpty());
  }

  // Calls are cut off first, then the thread is stopped; once wait() returns, nothing runs in it
  // and the fake can be deleted from here.
  service.unregisterObject("/org/freedesktop/FileManager1");
  QDBusConnection::disconnectFromBus("fake-file-manager");
  serving.quit();
  serving.wait();
  delete fake;
}

TEST(RevealInFileManagerTests, WithoutAFileManagerTheFirstItemsFolderIsOpened) {
  application();
  PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
  std::vector<URL> opened;
  const auto open = [&](const URL& folder) { opened.push_back(folder); };
  EXPECT_FALSE(revealInFileManager({URL::fileURL("/photos/2024/a.jpg"), URL::fileURL("/other/b.jpg")}, bus.address(),
                                   open));
  EXPECT_FALSE(revealInFileManager({}, bus.address(), open));
  // No bus at all.
  EXPECT_FALSE(revealInFileManager({URL::fileURL("/exports/2024/", DirectoryHint::isDirectory)},
                                   "unix:path=/nonexistent/bus", open));
  // Three calls open two folders: the empty list opens none, and the second item's folder /other/
  // is not opened. For an item that is itself a folder, /exports/2024/, its parent /exports/ is
  // opened.
  EXPECT_EQ(opened, (std::vector<URL>{URL::fileURL("/photos/2024/", DirectoryHint::isDirectory),
                                      URL::fileURL("/exports/", DirectoryHint::isDirectory)}));
}

TEST(RevealInFileManagerTests, TheEffectPassesItsURLsOnAndTheTestValueReportsEachCall) {
  std::vector<std::vector<URL>> calls;
  RevealInFileManagerEffect effect{.handler = [&](std::vector<URL> urls) { calls.push_back(urls); }};
  effect(URL::fileURL("/a.jpg"));
  effect(std::vector<URL>{});
  EXPECT_EQ(calls, (std::vector<std::vector<URL>>{{URL::fileURL("/a.jpg")}, {}}));

  ExpectedIssues issues("Unimplemented: 'revealInFileManager'");
  const auto& unimplemented = dependency<RevealInFileManagerKey>();
  unimplemented(URL::fileURL("/a.jpg"));
  unimplemented(std::vector<URL>{URL::fileURL("/a.jpg"), URL::fileURL("/b.jpg")});
  // One issue is reported per call, not per URL: the second call passes two URLs and counts once.
  EXPECT_EQ(issues.matched(), 2);
}

TEST(RevealInFileManagerTests, TheButtonRunsItsAction) {
  application();
  int pressed = 0;
  std::unique_ptr<QPushButton> button(makeRevealInFileManagerButton([&] { ++pressed; }));
  EXPECT_EQ(button->text(), "Show in File Manager");
  EXPECT_TRUE(button->icon().isNull());
  QTest::mouseClick(button.get(), Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace pelora
