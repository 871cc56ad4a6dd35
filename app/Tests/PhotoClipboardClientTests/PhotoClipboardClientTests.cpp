// Photos' files on the application clipboard: what Copy writes for file
// managers and text fields, and which URLs Paste accepts.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <thread>

#include "IssueReporting/IssueReporting.h"
#include "PhotoClipboardClient/PhotoClipboardClient.h"

namespace pelora {
namespace {

// Makes one application on the first call and hands the same one to every test. It is never
// deleted. argc, argv and the name are static because QGuiApplication keeps referring to them for
// as long as it lives.
QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "PhotoClipboardClientTests";
  static char* argv[] = {name, nullptr};
  // The platform plugin is picked while the application is constructed, so the variable has to be
  // set before that. A platform already named in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

// The parsed result is dereferenced without a check, so the text has to be a valid URL.
URL file(const std::string& text) { return *URL::fromString(text); }

class Clipboard : public ::testing::Test {
 protected:
  // The clipboard belongs to the shared application and outlives a test, so each one starts by
  // emptying it.
  void SetUp() override { application().clipboard()->clear(); }
  // The clipboard takes ownership of the data: pass a fresh object and don't delete it.
  void put(QMimeData* data) { application().clipboard()->setMimeData(data); }
  // The clipboard owns what is returned and may drop it at the next change, so ask again after
  // each write.
  const QMimeData& contents() { return *application().clipboard()->mimeData(); }
  PhotoClipboardClient client = PhotoClipboardClient::liveValue();
};

TEST_F(Clipboard, CopyWritesTheFilesInRequestOrderForFileManagersAndText) {
  // The ids run 7, 3, so a result sorted by id would not match the expected order.
  client.copyFiles({{7, file("file:///media/Card/DCIM/a.CR3")}, {3, file("file:///home/me/My%20Photos/b.jpg")}});
  EXPECT_EQ(contents().urls(), (QList<QUrl>{QUrl("file:///media/Card/DCIM/a.CR3"),
                                             QUrl::fromEncoded("file:///home/me/My%20Photos/b.jpg")}));
  EXPECT_EQ(contents().text(), "a.CR3\nb.jpg");
  EXPECT_EQ(contents().data("x-special/gnome-copied-files"),
            "copy\nfile:///media/Card/DCIM/a.CR3\nfile:///home/me/My%20Photos/b.jpg");
  // What Copy wrote, Paste reads back.
  EXPECT_EQ(client.readFiles(),
            (std::vector<URL>{file("file:///media/Card/DCIM/a.CR3"), file("file:///home/me/My%20Photos/b.jpg")}));
}

// Names that URLs escape: a space, a hash, a percent sign and non-ASCII
// letters go out escaped, come back as the same files and read as plain
// names in the text.
TEST_F(Clipboard, EscapedFileNamesSurviveCopyAndPaste) {
  // Built from plain paths, since in URL text a bare hash would begin a fragment and a percent
  // sign an escape.
  const std::vector<URL> files{URL::fileURL("/media/Card/Trip #2/100% é.CR3"), URL::fileURL("/home/me/Ünï cödé.jpg")};
  client.copyFiles({{1, files[0]}, {2, files[1]}});
  EXPECT_EQ(contents().text(), QString::fromUtf8("100% é.CR3\nÜnï cödé.jpg"));
  ASSERT_EQ(contents().urls().size(), 2);
  EXPECT_EQ(contents().urls()[0].toLocalFile(), QString::fromUtf8("/media/Card/Trip #2/100% é.CR3"));
  EXPECT_EQ(client.readFiles(), files);
}

TEST_F(Clipboard, CopyingNothingLeavesTheClipboardAlone) {
  // Set after SetUp has cleared the clipboard, so that writing an empty list would show as lost
  // text.
  application().clipboard()->setText("kept");
  client.copyFiles({});
  EXPECT_EQ(contents().text(), "kept");
}

TEST_F(Clipboard, PasteAcceptsOnlyLocalFiles) {
  struct Case {
    const char* name;
    std::function<QMimeData*()> data;
    std::vector<URL> expected;
  };
  // Returns a maker and not the data itself, because the clipboard takes over each object it is
  // given. The list is captured by value, as the maker outlives this call.
  auto uris = [](QList<QUrl> urls) {
    return [urls] {
      auto* data = new QMimeData;
      data->setUrls(urls);
      return data;
    };
  };
  const std::vector<Case> cases = {
      {"two files", uris({QUrl("file:///a/x.jpg"), QUrl("file:///b/y.NEF")}),
       {file("file:///a/x.jpg"), file("file:///b/y.NEF")}},
      {"a web link among files", uris({QUrl("https://example.com/x.jpg"), QUrl("file:///a/x.jpg")}),
       {file("file:///a/x.jpg")}},
      {"only a web link", uris({QUrl("https://example.com/x.jpg")}), {}},
      {"only text",
       [] {
         auto* data = new QMimeData;
         data->setText("/a/x.jpg");
         return data;
       },
       {}},
      {"a file manager's copy",
       [] {
         auto* data = new QMimeData;
         // No URL list is set here, just the file managers' own format. Its first row is the
         // operation and not a file, and the closing newline must not add a third, empty entry.
         data->setData("x-special/gnome-copied-files", "copy\nfile:///a/x.jpg\nfile:///a/y%20z.jpg\n");
         return data;
       },
       {file("file:///a/x.jpg"), file("file:///a/y%20z.jpg")}},
  };
  for (const auto& c : cases) {
    put(c.data());
    EXPECT_EQ(client.readFiles(), c.expected) << c.name;
  }
  application().clipboard()->clear();
  EXPECT_TRUE(client.readFiles().empty());
}

// A caller off the GUI thread waits while the main event loop does the work.
TEST_F(Clipboard, ACallerOnAnotherThreadIsServedByTheMainLoop) {
  std::vector<URL> read;
  std::thread worker([&] {
    client.copyFiles({{1, file("file:///a/x.jpg")}});
    read = client.readFiles();
    // Queued to the application's thread, so the exit is handled inside exec() even when the
    // worker gets here before the loop has started; a direct exit() at that moment would have no
    // effect.
    QMetaObject::invokeMethod(&application(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  });
  QCoreApplication::exec();
  // Joined before the result is looked at, so the worker's write to it is complete and visible
  // here.
  worker.join();
  EXPECT_EQ(read, (std::vector<URL>{file("file:///a/x.jpg")}));
}

TEST(ClipboardTestValue, ReportsEachOperationAndAnswersNothing) {
  PhotoClipboardClient client = PhotoClipboardClient::testValue();
  ExpectedIssues copy("Unimplemented: 'PhotoClipboardClient.copyFiles'");
  client.copyFiles({{1, file("file:///a/x.jpg")}});
  EXPECT_EQ(copy.matched(), 1);
  ExpectedIssues read("Unimplemented: 'PhotoClipboardClient.readFiles'");
  EXPECT_TRUE(client.readFiles().empty());
  EXPECT_EQ(read.matched(), 1);
}

}  // namespace
}  // namespace pelora
