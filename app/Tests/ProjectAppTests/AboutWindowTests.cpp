/*
 * Checks the About window, the acknowledgements window and the lookup of module resource folders.
 * The About texts are tested as plain values first, then handed to windows whose labels, icon and
 * button are found by object name. Both windows report what the user opens through callbacks,
 * which the tests replace with counters and lists so that no browser starts. Tests that need files
 * make them in a temporary folder, while two others use the resources the build really carries. A
 * widget can be built only after aboutApplication() has run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <fstream>

#include "ApplicationResources/ApplicationResources.h"
#include "PeloraStyles/ApplicationIcon.h"
#include "ProjectApp/AboutWindow.h"
#include "TestSupport/TestSupport.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {
namespace {

QApplication& aboutApplication() {
  // QApplication keeps references to argc and argv for as long as it lives, so they are static
  // like the application itself.
  static int argc = 1;
  static char name[] = "AboutWindowTests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(AboutTexts, FallBackEntryByEntry) {
  struct Case {
    std::map<std::string, std::string, std::less<>> info;
    AboutTexts expected;
  };
  const Case cases[] = {
      {{{"DisplayName", "Pelora"}, {"ShortVersion", "1.2.3"}, {"BuildNumber", "456"},
        {"Copyright", "© Sorvanel"}},
       {"Pelora", "Version 1.2.3 (456)", "© Sorvanel"}},
      {{{"DisplayName", ""}, {"Name", "Named"}, {"ShortVersion", "2.0"}},
       {"Named", "Version 2.0", std::nullopt}},
      {{{"Name", ""}, {"BuildNumber", "7"}}, {"process", "Version \u2014 (7)", std::nullopt}},
      {{}, {"process", "Version \u2014", std::nullopt}},
  };
  for (const auto& [info, expected] : cases) {
    auto texts = AboutTexts::from(ApplicationResources{"x", info}, "process");
    EXPECT_EQ(texts.name, expected.name);
    EXPECT_EQ(texts.version, expected.version);
    EXPECT_EQ(texts.copyright, expected.copyright);
  }
}

TEST(AboutWindow, ShowsItsLinesAndOpensTheAcknowledgements) {
  aboutApplication();
  int opened = 0;
  AboutWindow withCopyright({"Pelora", "Version 1.2.3 (456)", "© Sorvanel"}, [&] { ++opened; });
  AboutWindow without({"Pelora", "Version 1.2.3 (456)", std::nullopt}, [] {});
  EXPECT_EQ(withCopyright.objectName(), "About");
  EXPECT_NE(withCopyright.findChild<QLabel*>("copyright"), nullptr);
  EXPECT_EQ(without.findChild<QLabel*>("copyright"), nullptr);
  EXPECT_LT(without.height(), withCopyright.height());
  EXPECT_GE(without.width(), 300);
  // The application's own icon, not the toolkit's generic one.
  const QPixmap shown = withCopyright.findChild<QLabel*>("icon")->pixmap();
  ASSERT_FALSE(shown.isNull());
  // Both sides are brought to one pixel format first, because images are compared by format as
  // well as by content.
  EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
            applicationIcon().pixmap(88, 88).toImage().convertToFormat(QImage::Format_ARGB32));
  withCopyright.findChild<QPushButton*>("acknowledgements")->click();
  EXPECT_EQ(opened, 1);
  withCopyright.show();
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) withCopyright.grab().save(QString(out) + "/about.png");
}

TEST(AcknowledgementsWindow, SendsWebLinksToTheBrowserAndKeepsAnchorsInside) {
  aboutApplication();
  testing::TemporaryDirectory folder;
  auto page = folder.path() / "Acknowledgements.html";
  // The stream is a temporary, closed at the end of this statement, so the page is complete on
  // disk before the window loads it.
  std::ofstream(page) << "<body><p><a href=\"#end\">down</a></p>" << std::string(400, '\n')
                      << "<p>x</p><p>x</p><h2 id=\"end\">End</h2></body>";
  std::vector<QUrl> opened;
  AcknowledgementsWindow window(page.string(), [&](const QUrl& url) { opened.push_back(url); },
                                (folder.path() / "frames").string());
  auto* browser = window.browser();
  auto sheet = browser->document()->defaultStyleSheet();
  EXPECT_EQ(sheet, acknowledgementsStyleSheet(browser->palette()));
  // The link colour is written out as the palette's own value, and the check below makes sure the
  // CSS system colour name Canvas does not remain in the sheet.
  EXPECT_TRUE(sheet.contains("color: " + browser->palette().color(QPalette::Link).name() + ";"));
  EXPECT_FALSE(sheet.contains("Canvas"));
  auto source = browser->source();
  // The signal is emitted by hand, so the test needs no click at the right spot. The web link must
  // reach the callback and the bare anchor must not; neither may change the browser's source.
  emit browser->anchorClicked(QUrl("HTTPS://Example.org/Licence"));
  emit browser->anchorClicked(QUrl("#end"));
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl("HTTPS://Example.org/Licence")});
  EXPECT_EQ(browser->source(), source);
}

TEST(AcknowledgementsWindow, ShowsANoticeWithoutADocumentAndRestoresItsFrame) {
  aboutApplication();
  testing::TemporaryDirectory folder;
  auto frames = (folder.path() / "frames").string();
  // Saved before the window exists, because the window takes its frame from this file. Only the
  // size is compared afterwards, not the position.
  WindowFrameStore(frames).save("Acknowledgements", {40, 50, 700, 600});
  // With no document the window shows its notice, and no link callback is needed.
  AcknowledgementsWindow window(std::nullopt, {}, frames);
  EXPECT_TRUE(window.browser()->toPlainText().contains("Acknowledgements are not available in this build."));
  EXPECT_EQ(window.geometry().size(), QSize(700, 600));
  EXPECT_EQ(window.windowTitle(), "Acknowledgements");
}

TEST(AcknowledgementsWindow, TheBuildCarriesTheDocument) {
  // Uses the document found in the build's resources, so this fails when the build did not bring
  // it along.
  auto document = AcknowledgementsWindow::bundledDocument();
  ASSERT_TRUE(document.has_value());
  aboutApplication();
  AcknowledgementsWindow window(document, [](const QUrl&) {}, "");
  window.show();
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) window.grab().save(QString(out) + "/acknowledgements.png");
  EXPECT_TRUE(window.browser()->toPlainText().contains("pugixml"));
}

TEST(ModuleResources, FindsTheInstalledFolderThenTheBuildCopy) {
  testing::TemporaryDirectory folder;
  auto prefix = folder.path() / "usr";
  std::filesystem::create_directories(prefix / "share" / "pelora" / "Module");
  std::filesystem::create_directories(folder.path() / "build" / "Module");
  // Both folders exist here, so the order decides: the installed one, reached from bin/pelora
  // through share/pelora beside it, comes before the build copy.
  EXPECT_EQ(ApplicationResources::findModuleResources("Module", prefix / "bin" / "pelora", folder.path() / "build"),
            prefix / "share" / "pelora" / "Module");
  EXPECT_EQ(ApplicationResources::findModuleResources("Module", "/nowhere/bin/pelora", folder.path() / "build"),
            folder.path() / "build" / "Module");
  // A module found in neither place gives nullopt from the search, while moduleResources below
  // ends the process with a message.
  EXPECT_EQ(ApplicationResources::findModuleResources("Other", prefix / "bin" / "pelora", folder.path() / "build"), std::nullopt);
  // gtest runs this statement in a child process and matches the message against its error output,
  // so the test itself goes on.
  EXPECT_DEATH(ApplicationResources::moduleResources("NoSuchModule"), "unable to find the resources of module NoSuchModule");
}

}  // namespace
}  // namespace pelora
