// The sections of a transfer preset's settings, drawn offscreen over a store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "FeatureStore/Store.h"
#include "TestSupport/TestSupport.h"
#include "TokenTemplateField/TokenTemplateEditor.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TransferFeatureViews/DestinationPickerView.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferFeatureViews/TransferSettingsFormSectionsView.h"

namespace pelora {
namespace {

using Sections = TransferSettingsFormSectionsView;

// The tests here build the view over a real store, drive it through its own widgets and then read
// the store's state or the view's rows back. Widgets need a QApplication and Qt allows one per
// process, so an instance that already exists is reused and each test calls this before making a
// view. The argument count and array are static because Qt keeps referring to them for as long as
// the application lives.
QApplication& sectionsApplication() {
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

RootURL root(const char* path) { return RootURL::fromFileSystemPath(path); }

// The order of `roots` is kept, and the tests rely on it when they address rows by index.
TransferSettingsFeature::State withRoots(std::vector<RootURL> roots) {
  TransferSettingsFeature::State state;
  state.rootURLs = OrderedRootURLs(roots);
  return state;
}

// Copies the texts out as strings, so a list taken before a change can still be compared once the
// rows have been replaced.
std::vector<std::string> rowTexts(const Sections& view) {
  std::vector<std::string> texts;
  for (auto* row : view.destinationRows()) texts.push_back(row->detailText().toStdString());
  return texts;
}

TEST(TransferSettingsFormSectionsViewTest, NoDestinationsShowTheHintWithoutFooterAndRowsKeepTheirOrder) {
  sectionsApplication();
  // Declared ahead of the view built on it, so the store is destroyed after the view.
  Store<TransferSettingsFeature> empty{TransferSettingsFeature::State()};
  Sections none(empty.view(), std::nullopt, {}, {});
  none.resize(420, 500);
  none.show();
  // Lets the pending show and layout events run, so that the visibility checks below see a settled
  // window.
  QApplication::processEvents();
  EXPECT_TRUE(none.emptyLabel()->isVisible());
  EXPECT_EQ(none.emptyLabel()->text(), "No folders added");
  EXPECT_EQ(none.chooseFolderButton()->text(), "Choose Folder…");
  EXPECT_FALSE(none.addFolderButton()->isVisible());
  EXPECT_TRUE(none.destinationRows().empty());
  // Headers without problems keep no box.
  EXPECT_FALSE(none.volumeProblemsView()->isVisible());
  EXPECT_FALSE(none.templateProblemsView()->isVisible());
  none.chooseFolderButton()->click();
  // The click reaches the store synchronously, so its state can be read without another turn of
  // the event loop.
  EXPECT_TRUE(empty.state().isChoosingDestination);

  Store<TransferSettingsFeature> store(withRoots({root("/Volumes/A/Photos"), root("/Volumes/B/Backup"), root("/Users/me/Copies")}));
  // The volume names only the first of the three roots as its own. Row 0 can therefore tell of
  // free space, while row 1, under /Volumes/B, has no volume to take it from.
  DestinationVolume a{URL::fileURL("/Volumes/A/"), "A", 1'000'000'000, std::nullopt, true, {root("/Volumes/A/Photos")}};
  Sections view(store.view(), DestinationVolumes{{a}}, {}, {});
  view.resize(420, 500);
  view.show();
  QApplication::processEvents();
  // An assertion that stops the test, because the lines below index rows 0 to 2.
  ASSERT_EQ(view.destinationRows().size(), 3u);
  EXPECT_FALSE(view.emptyLabel()->isVisible());
  EXPECT_TRUE(view.addFolderButton()->isVisible());
  // Only the listed root has its volume.
  EXPECT_TRUE(view.destinationRows()[0]->showsExternalDrive());
  EXPECT_NE(view.destinationRows()[0]->detailText().indexOf("free"), -1) << view.destinationRows()[0]->detailText().toStdString();
  EXPECT_EQ(view.destinationRows()[1]->detailText().indexOf("free"), -1);
  // Taken before the click, as the expected result is built from these texts: removing row 1 must
  // leave before[0] and before[2], in that order.
  const auto before = rowTexts(view);
  view.destinationRows()[1]->removeButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(rowTexts(view), (std::vector<std::string>{before[0], before[2]}));
  // The rows alone could change without the state, so the roots in the store are checked as well.
  EXPECT_EQ(store.state().rootURLs.elements(), (std::vector<RootURL>{root("/Volumes/A/Photos"), root("/Users/me/Copies")}));
  // The picture is written only when a grabs directory is given; no expectation depends on it.
  if (auto grabs = testing::testGrabsDirectory())
    view.grab().save(QString::fromStdString((*grabs / "transfer-settings-sections.png").string()));
}

TEST(TransferSettingsFormSectionsViewTest, OnlyFieldIssuesShowInTheTemplateHeaderAndEveryVolumeProblemShows) {
  sectionsApplication();
  const auto tags = TransferTemplateProblem::fieldIssue(TransferTemplateProblem::Field::tagsMissing);
  const auto unknown =
      TransferTemplateProblem::templateIssue(TemplateIssue{Template::ValidationError{"tgas", "Unknown token 'tgas'"}});
  // A template issue on its own gives the header nothing. Paired with a field issue, only the
  // field issue comes through, so the two problems passed to the view below become one shown.
  EXPECT_TRUE(Sections::headerProblems({unknown}).empty());
  EXPECT_EQ(Sections::headerProblems({unknown, tags}), (std::vector<TransferProblem>{TransferProblem::templateProblem(tags)}));

  Store<TransferSettingsFeature> store{TransferSettingsFeature::State()};
  // The first folder lies inside the second. Volume problems take no such filter, and this one
  // must arrive in its header unchanged.
  const auto nested = VolumeProblem::nested(root("/a/b"), root("/a"));
  Sections view(store.view(), std::nullopt, {unknown, tags}, {nested});
  view.resize(420, 600);
  view.show();
  QApplication::processEvents();
  EXPECT_TRUE(view.templateProblemsView()->isVisible());
  EXPECT_EQ(view.templateProblemsView()->problems().size(), 1u);
  EXPECT_EQ(view.volumeProblemsView()->problems(), (std::vector<TransferProblem>{TransferProblem::volume(nested)}));
  if (auto grabs = testing::testGrabsDirectory())
    view.grab().save(QString::fromStdString((*grabs / "transfer-settings-problems.png").string()));
}

TEST(TransferSettingsFormSectionsViewTest, PickersTemplateKeystrokesAndChosenFoldersSendTheirActions) {
  sectionsApplication();
  TransferSettingsFeature::State state;
  state.templateText = "";
  Store<TransferSettingsFeature> store(state);
  // Declared before the view because the closure writes to it by reference.
  QWidget* extra = nullptr;
  Sections view(store.view(), std::nullopt, {}, {}, [&] { return extra = new QLabel("Extra"); });
  view.resize(420, 600);
  view.show();
  QApplication::processEvents();
  ASSERT_NE(extra, nullptr);
  // The label is made without a parent, so this shows that the view adopted it; through Qt's
  // parent ownership it is then deleted with the view.
  EXPECT_EQ(extra->parentWidget(), &view);

  // Reads the choices in order, since the indexes sent below mean something only against that
  // order.
  const auto items = [](QComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i).toStdString());
    return texts;
  };
  EXPECT_EQ(items(view.copiedFilePicker()),
            (std::vector<std::string>{"Trust Copies", "Verify Copies", "Verify Copies and Source"}));
  EXPECT_EQ(items(view.existingFilePicker()), (std::vector<std::string>{"Match by Size", "Match by Contents"}));
  // Index 1 is "Verify Copies", the choice a default state starts with.
  EXPECT_EQ(view.copiedFilePicker()->currentIndex(), 1);
  // `activated` is the signal Qt sends for a user's choice and setting the index in code does not
  // raise it, so the test emits it directly. Index 2 is "Verify Copies and Source" and must arrive
  // as verifySourceAndDestination.
  emit view.copiedFilePicker()->activated(2);
  EXPECT_EQ(store.state().copiedFilePolicy, CopiedFilePolicy::verifySourceAndDestination);
  emit view.existingFilePicker()->activated(1);
  EXPECT_EQ(store.state().existingFilePolicy, ExistingFilePolicy::verifyByContent);

  auto* editor = view.templateField()->editor();
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_A);
  // Read after each key, which shows that every keystroke is sent at once and not only when
  // editing ends.
  EXPECT_EQ(store.state().templateText, "a");
  QTest::keyClick(editor, Qt::Key_B);
  EXPECT_EQ(store.state().templateText, "ab");

  // Three folders chosen in one dialog arrive in one response.
  store.send(Sections::chosenFolders({URL::fileURL("/x/"), URL::fileURL("/y/"), URL::fileURL("/z/")}));
  EXPECT_EQ(store.state().rootURLs.size(), 3u);
  // No events are processed after the send, so the rows must have followed the state
  // synchronously.
  EXPECT_EQ(view.destinationRows().size(), 3u);
}

}  // namespace
}  // namespace pelora
