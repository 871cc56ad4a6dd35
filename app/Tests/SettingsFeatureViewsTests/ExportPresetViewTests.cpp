/*
 * Drives the preset editor over a temporary SQLite database and follows edits the whole way round:
 * a key or click becomes an action, the stored preset changes, and the observed query brings the
 * new value back to the view. The fixture stores one preset named "Archival" and a recorder notes
 * the actions. Changes can also be written straight to the database, to check that the open view
 * follows them. Results wait until they are delivered, and fetches can be held back as well, so a
 * test decides how late a stored value returns while the user is still typing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <filesystem>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "SettingsFeatureViews/Export/ExportPresetView.h"
#include "SettingsFeatureViews/Export/FileSettingsView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TokenTemplateField/TokenTemplateEditor.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TemplateTyping.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using PresetF = ExportPresetFeature;
using File = FileSettingsFeature;

// The editor, noting the case of every file settings action it reduces.
struct RecordingEditor {
  using State = PresetF::State;
  using Action = PresetF::Action;
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // File settings actions arrive wrapped in an action of the editor. Unwrapping them records the
    // inner case, such as ".filePathChanged", which is what the tests compare.
    if (const auto* file = std::get_if<PresetF::file>(&action))
      actions->push_back(describeCase(file->action));
    else
      actions->push_back(describeCase(action));
    return PresetF{}.reduce(state, action);
  }
};

class ExportPresetViewTest : public ::testing::Test {
 protected:
  ExportPresetViewTest() {
    testing::application();
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("export-preset-view-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Re-fetches run within the write, or, while `heldFetches` is set, when
    // the test runs them (as the database's own threads do, some time
    // after the write).
    configuration.observationExecutor = [held = heldFetches](std::function<void()> job) {
      if (held->holding)
        held->jobs.push_back(std::move(job));
      else
        job();
    };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
    preset = database->write([](Connection& c) { return createExportPreset(c, "Archival"); });
    // The editor lies in the pane, in the pane's look.
    pane = std::make_unique<QWidget>();
    applySettingsStyle(pane.get());
    pane->resize(600, 560);
    pane->show();
  }
  // The view goes before the pane, its parent, which would otherwise delete it while the
  // unique_ptr still owns it. The store and the database follow, since the view is built on the
  // one and the store works on the other.
  ~ExportPresetViewTest() override {
    view.reset();
    pane.reset();
    store.reset();
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [](std::vector<URL>) {}});
    };
  }
  // Delivers before the view is shown, so that its first showing already has the stored
  // configuration. A test that needs the moment before that builds the store and view itself.
  void open(bool isNew = false) {
    store = withDependencies(prepare(), [&] {
      return std::make_unique<Store<RecordingEditor>>(PresetF::State(preset, isNew), recording, prepare());
    });
    view = std::make_unique<ExportPresetView>(store->view(), pane.get());
    view->resize(600, 560);
    deliver();
    view->show();
    QCoreApplication::processEvents();
  }
  // Hands the observed queries' new results to the state.
  void deliver() {
    withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    QCoreApplication::processEvents();
  }
  // Writes past the feature, so no action accounts for the change and the view has to pick it up
  // from the observed query.
  void sql(const std::string& statement) {
    database->write([&](Connection& c) { c.execute(statement); });
    deliver();
  }
  FileSettingsView& files() { return *view->fileSettings(); }
  // The path that the naming pattern resolves to for an example photo, as shown with the field.
  QString sample() { return files().namingField()->resolvedView()->sample(); }
  std::vector<std::string>& actions() { return *recording.actions; }
  // Registers `path` as the preset's folder, bound on this machine or not.
  void folder(const std::string& path, bool bound) {
    database->write([&](Connection& c) {
      testing::onTestMachine({}, [&] { setExportPresetRootFolder(c, RootURL::fromFileSystemPath(path), preset); });
      // Removes the bindings but keeps the preset's folder, which gives a folder that is known yet
      // has no place on this machine.
      if (!bound) c.execute("DELETE FROM pathBindings");
    });
    deliver();
  }

  struct HeldFetches {
    bool holding = false;
    std::vector<std::function<void()>> jobs;
    void run() {
      // The list is moved out before its jobs run. A job that leads to another held fetch then
      // adds to the new, empty list, where it waits for the next run, instead of growing the
      // vector being looped over.
      for (auto jobs = std::exchange(this->jobs, {}); auto& job : jobs) job();
    }
  };
  std::shared_ptr<HeldFetches> heldFetches = std::make_shared<HeldFetches>();
  std::filesystem::path file;
  std::optional<Database> database;
  ExportPreset preset;
  RecordingEditor recording;
  std::unique_ptr<Store<RecordingEditor>> store;
  std::unique_ptr<QWidget> pane;
  std::unique_ptr<ExportPresetView> view;
};

TEST_F(ExportPresetViewTest, ANewPresetTakesTheCaretOnlyOnItsFirstShowing) {
  open(true);
  // A widget has keyboard focus only while its window is active.
  view->activateWindow();
  EXPECT_TRUE(view->nameField()->hasFocus());
  EXPECT_TRUE(store->state().hasAppeared);

  // A view made again over the same state leaves the focus alone.
  view->nameField()->clearFocus();
  // The new view is built before the assignment destroys the old one, so both lie in the pane for
  // a moment.
  view = std::make_unique<ExportPresetView>(store->view(), pane.get());
  view->show();
  view->activateWindow();
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->nameField()->hasFocus());
  // Both views reported their appearance, so the focus stayed away because of the state and not
  // because the second report was missing.
  EXPECT_EQ(std::count(actions().begin(), actions().end(), ".onAppear"), 2);
}

TEST_F(ExportPresetViewTest, AnExistingPresetHasNoFocus) {
  open(false);
  view->activateWindow();
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->nameField()->hasFocus());
  EXPECT_EQ(view->nameField()->text(), "Archival");
  EXPECT_EQ(view->nameField()->placeholderText(), "Preset Name");
  EXPECT_TRUE(view->nameField()->font().bold());
  QTextDocument footer;
  // The footer is rich text. Reading it through a document compares the words a user sees, without
  // the markup.
  footer.setHtml(view->nameFooter()->text());
  EXPECT_EQ(footer.toPlainText(), "The preset's name is available as the {preset} token.");
  testing::grab(view.get(), "export-preset-view");
}

TEST_F(ExportPresetViewTest, EveryEditOfTheNameIsSentWhole) {
  open(false);
  // Emptying the field may send an action of its own, so the list is cleared after it. The three
  // keys then give exactly three actions, for "W", "We" and "Web".
  view->nameField()->clear();
  actions().clear();
  QTest::keyClicks(view->nameField(), "Web");
  EXPECT_EQ(actions(), (std::vector<std::string>{".nameChanged", ".nameChanged", ".nameChanged"}));
  EXPECT_EQ(store->state().name.get(), "Web");
}

TEST_F(ExportPresetViewTest, WithoutAConfigurationOnlyExistingFilesShows) {
  // Set up by hand instead of through open(), which would deliver the query's result.
  store = withDependencies(prepare(), [&] {
    return std::make_unique<Store<RecordingEditor>>(PresetF::State(preset, false), recording, prepare());
  });
  view = std::make_unique<ExportPresetView>(store->view(), pane.get());
  view->show();  // before the query delivers
  EXPECT_FALSE(files().folderRow()->isVisible());
  EXPECT_FALSE(files().namingRow()->isVisible());
  EXPECT_FALSE(files().overwriteWarning()->isVisible());
  EXPECT_TRUE(files().existingFilesOption("Use a unique name")->isChecked());
}

TEST_F(ExportPresetViewTest, APresetWithoutAFolderOrganizesInProjects) {
  open();
  EXPECT_TRUE(files().folderRow()->isVisible());
  EXPECT_EQ(files().folderMenuButton()->text(), "Project");
  EXPECT_TRUE(files().projectDescription()->isVisible());
  EXPECT_EQ(files().projectDescription()->text(), "Each project organizes its own exported files");
  EXPECT_FALSE(files().customFolder()->isVisible());
  EXPECT_EQ(files().namingField()->text(), "{preset}/{filename}.{ext}");
  EXPECT_EQ(files().namingField()->fieldStyle(), settingsTokenTemplateFieldStyle());
}

TEST_F(ExportPresetViewTest, AFolderShowsItsPathAndAnUnboundOneItsWarning) {
  // Built from the real home folder, so that the shortened "~/Exported Photos" is expected on any
  // machine.
  const std::string home = QDir::homePath().toStdString();
  folder(home + "/Exported Photos", true);
  open();
  EXPECT_EQ(files().folderMenuButton()->text(), "Custom Folder");
  EXPECT_FALSE(files().projectDescription()->isVisible());
  EXPECT_TRUE(files().customFolder()->isVisible());
  EXPECT_EQ(files().folderPath()->text(), "~/Exported Photos");
  EXPECT_FALSE(files().unconfiguredWarning()->isVisible());

  // The binding disappears while the view is open, and the warning must show without the view
  // being made again.
  sql("DELETE FROM pathBindings");
  EXPECT_TRUE(files().unconfiguredWarning()->isVisible());
  EXPECT_EQ(files().unconfiguredWarning()->toolTip(),
            "Folder isn't configured on this machine. Choose it to grant access.");
  testing::grab(view.get(), "export-preset-view-unbound");
}

TEST_F(ExportPresetViewTest, ALongPathStaysOnOneLineElidedInTheMiddle) {
  folder("/Volumes/Archive/" + std::string(200, 'a') + "/Exports", true);
  open();
  // The 200 letters make the path too wide for a 600 pixel view. The label's text() keeps the
  // whole path, while displayedText() is the shortened form that still shows both ends.
  const QString shown = files().folderPath()->displayedText();
  EXPECT_LT(shown.size(), files().folderPath()->text().size());
  EXPECT_TRUE(shown.startsWith("/Volumes"));
  EXPECT_TRUE(shown.endsWith("/Exports"));
}

TEST_F(ExportPresetViewTest, TheSampleFollowsTheStoredName) {
  open();
  EXPECT_EQ(sample(), "Archival/DSC01.jpg");
  // A colon in the name becomes a dash in the path, so "a:b" gives "a-b". The name itself stays
  // stored as it was written.
  sql(R"(UPDATE "exportPresets" SET "name" = 'a:b')");
  EXPECT_EQ(sample(), "a-b/DSC01.jpg");
  // A name of spaces alone would leave a blank folder name, so "Untitled" takes its place.
  sql(R"(UPDATE "exportPresets" SET "name" = '  ')");
  EXPECT_EQ(sample(), "Untitled/DSC01.jpg");
  // The name is still blank here, so {preset} gives "Untitled" and the token nobody knows gives
  // "Unknown". There is no extension because the pattern has no {ext}. The field keeps the pattern
  // as stored.
  sql(R"(UPDATE "exportPresets" SET "relativePathTemplate" = '{preset}-{bogus}')");
  EXPECT_EQ(files().namingField()->text(), "{preset}-{bogus}");
  EXPECT_EQ(sample(), "Untitled-Unknown");
}

// The sample is named as the preset's files will be: with its format's
// extension.
TEST_F(ExportPresetViewTest, TheSampleTakesTheFormatsExtension) {
  open();
  EXPECT_EQ(sample(), "Archival/DSC01.jpg");
  // JPG, the format at the start, comes last, so going back to it is a change the sample has to
  // follow too.
  const std::vector<std::pair<ExportFormat::DataFormat, QString>> cases{
      {ExportFormat::TIFFFormat{}, "Archival/DSC01.tiff"},
      {ExportFormat::PNGFormat{}, "Archival/DSC01.png"},
      {ExportFormat::HEIFFormat{}, "Archival/DSC01.heif"},
      {ExportFormat::JPGFormat{0.8}, "Archival/DSC01.jpg"}};
  for (const auto& [dataFormat, expected] : cases) {
    ExportFormat format;
    format.dataFormat = dataFormat;
    database->write([&](Connection& c) { c.execute(R"(UPDATE "exportPresets" SET "formatSettings" = ?)", format); });
    deliver();
    EXPECT_EQ(sample(), expected);
  }
}

TEST_F(ExportPresetViewTest, TheStoredStrategyIsSelectedAndOverwritingWarns) {
  open();
  // The strategy is stored as a JSON string, hence the double quotes inside the SQL quotes.
  sql(R"(UPDATE "exportPresets" SET "collisionStrategy" = '"overwrite"')");
  EXPECT_TRUE(files().existingFilesOption("Overwrite")->isChecked());
  EXPECT_TRUE(files().overwriteWarning()->isVisible());
  EXPECT_TRUE(files().overwriteWarning()->findChild<QLabel*>()->text() == "Replaces existing files without warning.");
  testing::grab(view.get(), "export-preset-view-overwrite");

  actions().clear();
  files().existingFilesOption("Skip exporting that file")->click();
  EXPECT_EQ(actions(), (std::vector<std::string>{".collisionStrategyChanged"}));
  // The click changes the stored preset, and the selection and warning are checked once that value
  // has come back.
  deliver();
  EXPECT_TRUE(files().existingFilesOption("Skip exporting that file")->isChecked());
  EXPECT_FALSE(files().overwriteWarning()->isVisible());
}

TEST_F(ExportPresetViewTest, EditingThePatternSendsTheWholeText) {
  open();
  actions().clear();
  auto* editor = files().namingField()->editor();
  // Puts the caret behind {ext}, so that the typed "x" ends the pattern.
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "x");
  ASSERT_FALSE(actions().empty());
  EXPECT_EQ(actions().back(), ".filePathChanged");
  deliver();
  // Read from the database and not from the state, which shows that the whole pattern was stored
  // and not just the added key.
  EXPECT_EQ(*database->read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); })
                 ->relativePathTemplate,
            ExportPathTemplate{"{preset}/{filename}.{ext}x"});
}

// Typing a long pattern key by key keeps every key in its place, whether
// nothing else runs between keys or the stored values of earlier keys come
// back in between (each one older than the text by then), and whether the
// tokens are typed out or taken from the completion list.
TEST_F(ExportPresetViewTest, APatternTypedKeyByKeyIsKeptAsTyped) {
  const std::string typed = "{preset}/{exif:year}/{seq}_{filename}.{ext}";
  struct Case {
    const char* name;
    std::string keys;
    int deliverEvery;  // 0: nothing runs between keys
    // The re-fetch of each write reads the text one key later than the
    // write, and its value arrives after the next key.
    bool lateFetches = false;
  };
  // In the keys taken from the list, each "\r" accepts the offered completion: "{pres\r" becomes
  // "{preset}" and "{exif:y\r" becomes "{exif:year}". All cases must therefore end in the same
  // text.
  const Case cases[] = {
      {"typed out, nothing between keys", typed, 0},
      {"typed out, each value back at once", typed, 1},
      {"typed out, values back two keys late", typed, 2},
      {"typed out, values back three keys late", typed, 3},
      {"typed out, fetched one key late", typed, 0, true},
      {"from the list, fetched one key late", "{pres\r/{exif:y\r/{seq\r_{filen\r.{ex\r", 0, true},
      {"from the list, values back two keys late", "{pres\r/{exif:y\r/{seq\r_{filen\r.{ex\r", 2},
      {"from the list, nothing between keys", "{pres\r/{exif:y\r/{seq\r_{filen\r.{ex\r", 0},
  };
  // Opened once for all cases, so each begins by emptying the field the previous one filled.
  open();
  auto* editor = files().namingField()->editor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::clearByKeys(editor);
    deliver();
    ASSERT_EQ(editor->text(), "");
    bool listShown = false;
    // Holding starts only after the field is emptied and that change delivered, so the held
    // fetches belong to the typed keys.
    heldFetches->holding = c.lateFetches;
    testing::typeKeys(
        editor, c.keys,
        [&](std::size_t i) {
          // Delivering before running is what makes the values late. Fetches run in one call have
          // their results delivered in the next, when the text is already a key longer. The other
          // order would hand each value back at once.
          if (c.lateFetches) {
            deliver();
            heldFetches->run();
          }
          // With 3, this delivers after the third, sixth and ninth key (i = 2, 5, 8). Testing for
          // 0 first also keeps it from being used as a divisor.
          if (c.deliverEvery > 0 && (i + 1) % std::size_t(c.deliverEvery) == 0) deliver();
        },
        &listShown);
    // Fetches held after the last key still have to run, or the final pattern would never be read
    // back. With holding off, any that follow run at once.
    heldFetches->holding = false;
    heldFetches->run();
    EXPECT_TRUE(listShown);
    // Checked before and after the last delivery, since an old value coming back could still
    // overwrite a text that was typed correctly.
    EXPECT_EQ(editor->text().toStdString(), typed);
    deliver();
    EXPECT_EQ(editor->text().toStdString(), typed);
    EXPECT_EQ(database->read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); })
                  ->relativePathTemplate,
              ExportPathTemplate{typed});
  }
}

TEST_F(ExportPresetViewTest, TheMenuAndTheFolderDialogSendTheirActions) {
  open();
  const QList<QAction*> items = files().folderMenuButton()->menu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), "Organize in project");
  EXPECT_EQ(items[1]->text(), QString::fromUtf8("Choose Folder\u2026"));
  actions().clear();
  items[0]->trigger();
  EXPECT_EQ(actions(), (std::vector<std::string>{".chooseProjectFolderButtonTapped"}));

  items[1]->trigger();
  QFileDialog* dialog = files().folderDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
  EXPECT_EQ(dialog->windowTitle(), "Choose Export Folder");
  // Cancelling must also reset the presented flag, as the next part of the test opens the dialog a
  // second time.
  dialog->reject();
  QCoreApplication::processEvents();
  EXPECT_EQ(actions().back(), ".fileImporterCancelled");
  EXPECT_FALSE(store->state().file.isDirectoryPickerPresented);

  items[1]->trigger();
  // Asked for again, because the dialog just rejected need not be the one now shown.
  dialog = files().folderDialog();
  ASSERT_NE(dialog, nullptr);
  const auto chosen = std::filesystem::temp_directory_path();
  dialog->setDirectory(QString::fromStdString(chosen.string()));
  // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual, so
  // it still runs the file dialog's own version.
  static_cast<QDialog*>(dialog)->accept();
  QCoreApplication::processEvents();
  EXPECT_EQ(actions().back(), ".fileImporterResult");
  deliver();
  EXPECT_EQ(files().folderMenuButton()->text(), "Custom Folder");
  // The temporary folder differs between machines, so the expected text comes from the view's own
  // path formatting.
  EXPECT_EQ(files().folderPath()->text(), FileSettingsView::displayedPath(RootURL::fromFileSystemPath(chosen.string())));
}

TEST_F(ExportPresetViewTest, RevealInFileManagerOfTheFolderRowSendsOnlyItsAction) {
  folder("/Exports", true);
  open();
  actions().clear();
  const QList<QAction*> items = files().folderContextMenu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->text(), "Show in File Manager");
  items[0]->trigger();
  // The whole list is compared, so a second action sent by the menu entry would fail the test. The
  // handler set in prepare() keeps a real file manager from opening.
  EXPECT_EQ(actions(), (std::vector<std::string>{".revealInFileManagerButtonTapped"}));
}

}  // namespace
}  // namespace pelora
