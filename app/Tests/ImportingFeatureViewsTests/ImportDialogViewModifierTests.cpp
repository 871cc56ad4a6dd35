/*
 * Checks the Qt side of the import dialog: which sheet, alert, picker or panel appears for a given
 * state, and which actions the widgets send back. A real store drives a modifier attached to a
 * shown window, and a wrapper around the dialog's reducer records each action. Closing and
 * presenting are spread over the event loop, so the tests call settle() before they look at what
 * came of it. The last test covers the menu commands, whose titles and enabled state are read from
 * the import root's state.
 */
#include <gtest/gtest.h>

#include "CatalogPicker/Folder/FolderCatalogClient.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "FeatureStoreQt/QtMainQueue.h"
#include "ImportingFeatureViews/ImportCommands.h"
#include "ImportingFeatureViews/ImportDialogViewModifier.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {
// A presented folder picker reads the folder catalog: an empty index of its own.
void withEmptyFolderCatalog(DependencyValues& values) {
  values.set<FolderCatalogClient>(FolderCatalogClient::over(FolderCatalogIndex::inMemory()));
}
}  // namespace

namespace {

using F = ImportDialogFeature;

// Gives the one QApplication a process may have, reusing one that exists already. The platform is
// set to offscreen unless the environment names another, and this must happen before the
// application is constructed.
QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv for as long as it lives, so they are static.
  // The application itself is not deleted here.
  static int argc = 1;
  static char name[] = "ImportingFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Lets pending work finish. processEvents() does not carry out deleteLater() calls made outside a
// running event loop, so those deletions are sent explicitly. Several rounds are needed because
// handling one event, or deleting a widget, can post another.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The dialog, noting every action it is sent; an import request stops
// here, so nothing is screened or written.
struct Recording {
  using State = F::State;
  using Action = F::Action;
  // The store gets its own copy of this reducer, so the list is shared: what the store's copy
  // notes is visible through the fixture's.
  std::shared_ptr<std::vector<Action>> seen = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    seen->push_back(action);
    // The request is noted before it stops, so a test can still check that it was the last action.
    if (std::holds_alternative<F::requestImport>(action)) return Effect<Action>::none();
    return F{}.reduce(state, action);
  }
};

class DialogViewsTest : public ::testing::Test {
 protected:

  // Builds the store, window and modifier for one test. It is called from the test body because
  // the sources must be in the state before the modifier first reads it.
  void make(std::vector<LocatedImportSource> sources = {}) {
    F::State state(1);
    state.sources = SharedFetch<std::vector<LocatedImportSource>>(std::move(sources));
    store = std::make_unique<Store<Recording>>(std::move(state), recording, std::function<void(DependencyValues&)>(withEmptyFolderCatalog),
                                               QtMainQueue::make());
    window.resize(800, 600);
    window.show();
    modifier = new ImportDialogViewModifier(store->view(), &window);
  }
  // How many actions of one kind have been recorded since the fixture was built, including those
  // the reducer's own effects sent.
  template <class Case>
  int count() const {
    int n = 0;
    for (const auto& action : *recording.seen) n += std::holds_alternative<Case>(action) ? 1 : 0;
    return n;
  }

  // Must remain the first member: a QWidget cannot be constructed before a QApplication exists,
  // and window is a member further down. Members are destroyed in reverse order, so window goes
  // before store, which the modifier's view refers to.
  bool hasApplication = (application(), true);
  Recording recording;
  std::unique_ptr<Store<Recording>> store;
  QWidget window;
  ImportDialogViewModifier* modifier = nullptr;
};

TEST_F(DialogViewsTest, WithNothingPresentedTheWindowKeepsItsLook) {
  make();
  EXPECT_EQ(window.size(), QSize(800, 600));
  EXPECT_EQ(modifier->alert(), nullptr);
  EXPECT_EQ(modifier->sourceListSheet(), nullptr);
  EXPECT_EQ(modifier->catalogPickerHost(), nullptr);
  EXPECT_EQ(modifier->filesPicker()->panel(), nullptr);
}

TEST_F(DialogViewsTest, TheListGoesBeforeThePickerOfTheChosenSourceComes) {
  testing::TemporaryDirectory folder;
  // The source points at a real scratch folder, so the picker opened for it has a folder to show.
  const LocatedImportSource trips{ImportSource::ID(UUID::fromInteger(1)), "Trips",
                                  {LocatedImportSource::Location::Folder{RootURL::fromFileSystemPath(folder.path().string())}},
                                  std::nullopt};
  make({trips});
  // No last source has been remembered, so the command offers the list and does not go straight to
  // a picker.
  store->send(F::importCommand{});
  QWidget* sheet = modifier->sourceListSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(modifier->catalogPickerHost(), nullptr);

  // Tapping a source takes the sheet away at once, but the picker has to wait until the sheet
  // reports sourceListDismissed, which arrives during settle(). Two window-modal sheets are thus
  // not on the window together.
  store->send(F::destination{PresentationAction<F::Destination::Action>::presented(
      F::Destination::sourceList{SourceListFeature::sourceTapped{catalogPickerSource(trips)}})});
  EXPECT_EQ(modifier->sourceListSheet(), nullptr);
  EXPECT_EQ(modifier->catalogPickerHost(), nullptr) << "not while the list is still leaving";
  settle();
  EXPECT_EQ(count<F::sourceListDismissed>(), 1);
  EXPECT_EQ(modifier->sourceListSheet(), nullptr);
  ASSERT_NE(modifier->catalogPickerHost(), nullptr);
  EXPECT_TRUE(std::holds_alternative<CatalogPickerFeature::State>(*store->state().destination));

  // Closed by the window: the list's dismissal, then its close report.
  store->send(F::destination{PresentationAction<F::Destination::Action>::dismiss()});
  settle();
  store->send(F::importCommand{});
  ASSERT_NE(modifier->sourceListSheet(), nullptr);
  // Closing the sheet itself clears the destination immediately. Its sourceListDismissed still
  // follows, and this second report must not open a picker, as no source was tapped.
  modifier->sourceListSheet()->close();
  EXPECT_FALSE(store->state().destination);
  settle();
  EXPECT_EQ(count<F::sourceListDismissed>(), 2);
  EXPECT_FALSE(store->state().destination) << "nothing was chosen: no picker";
}

TEST_F(DialogViewsTest, AnAlertsButtonOnlyDismissesIt) {
  make();
  store->send(F::excludedFilesNotAdded{});
  auto* box = qobject_cast<QMessageBox*>(modifier->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), "Some images weren\u2019t added");
  ASSERT_EQ(box->buttons().size(), 1);
  // Taken just before the click, so that exactly one further action, the dismissal, may follow. An
  // alert that reported both its button and its closing would fail here.
  const auto before = recording.seen->size();
  box->buttons().front()->click();
  settle();
  ASSERT_EQ(recording.seen->size(), before + 1);
  const auto* sent = std::get_if<F::destination>(&recording.seen->back());
  ASSERT_NE(sent, nullptr);
  EXPECT_TRUE(sent->action.isDismiss());
  EXPECT_FALSE(store->state().destination);
  EXPECT_EQ(modifier->alert(), nullptr);
}

TEST_F(DialogViewsTest, ThePanelTakesFilesAndFoldersAndReportsItsCloseThenTheAnswer) {
  testing::TemporaryDirectory folder;
  // The panel needs a real subfolder to select, since a folder is told from a file by looking on
  // disk.
  std::filesystem::create_directory(folder.path() / "Trip");
  make();
  store->send(F::importImagesFromFolder{RootURL::fromFileSystemPath(folder.path().string())});
  QFileDialog* panel = modifier->filesPicker()->panel();
  ASSERT_NE(panel, nullptr);
  // Qt's own dialog is required, as the native one would not let a test select a file or accept
  // the panel from code.
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Add");
  EXPECT_EQ(panel->windowTitle().toStdString(), "Add Images");
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(std::filesystem::path(panel->directory().absolutePath().toStdString()), folder.path())
      << "the remembered folder was forgotten: it starts in the folder asked for";

  panel->selectFile(QString::fromStdString((folder.path() / "Trip").string()));
  // accept() is a protected slot of QFileDialog, so it is invoked by name through the meta-object.
  QMetaObject::invokeMethod(panel, "accept");
  settle();
  const auto& seen = *recording.seen;
  // Guards the indexing from the end below. The panel's closing comes first, then its answer, and
  // last the request the reducer made from that answer.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 3], F::Action(F::fileImporterIsPresented{false}));
  const auto* response = std::get_if<F::fileImporterResponse>(&seen[seen.size() - 2]);
  ASSERT_NE(response, nullptr);
  // The expected URL is marked as a directory, so the folder must come back in that form and not
  // as a plain file path.
  EXPECT_EQ(std::get<F::FileImporterURLs>(response->result).urls,
            std::vector<URL>{URL::fileURL((folder.path() / "Trip").string(), true)})
      << "a selected folder is chosen, not entered";
  EXPECT_TRUE(std::holds_alternative<F::requestImport>(seen.back()));
  EXPECT_FALSE(store->state().destination);

  // The same picker object serves a second purpose, so title and button text have to change with
  // the new request and not stay from the first.
  store->send(F::importLooksCommand{});
  panel = modifier->filesPicker()->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Import");
  EXPECT_EQ(panel->windowTitle().toStdString(), "Import Looks");
  panel->reject();
  settle();
  // Rejecting sends the cancel action last and no response, so no import request follows.
  EXPECT_EQ(recording.seen->back(), F::Action(F::fileImporterCancelled{}));
  EXPECT_FALSE(store->state().destination);
  EXPECT_EQ(modifier->filesPicker()->panel(), nullptr);
}

// The import root passes nothing on yet; the commands read its dialog state.
struct Root {
  using State = ImportingFeature::State;
  using Action = ImportingFeature::Action;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

TEST(ImportCommands, TheirTitlesAndTheirStateFollowTheDialog) {
  application();
  ImportingFeature::State state(1);
  // A source is available, but none is remembered as the last one used. That gives the general
  // title and a disabled command.
  state.dialog->sources = SharedFetch<std::vector<LocatedImportSource>>(std::vector<LocatedImportSource>{
      {ImportSource::ID(UUID::fromInteger(1)), "Trips", {LocatedImportSource::Location::PhotosLibrary{}}, std::nullopt}});
  Store<Root> store(std::move(state), Root{}, {}, QtMainQueue::make());
  const ImportingStore view = store.view();
  ImportFromLastSourceCommand last(view);
  ImportLooksCommand looks(view);
  ImportFilesCommand files(view);
  EXPECT_EQ(last.title().toStdString(), "Add Images from Last Source…");
  EXPECT_FALSE(last.isEnabled());
  EXPECT_EQ(last.shortcut().keySequence({}).toString().toStdString(), "Ctrl+Alt+I");
  EXPECT_EQ(looks.title().toStdString(), "Import Looks…");
  EXPECT_TRUE(looks.isEnabled());
  EXPECT_TRUE(files.isEnabled());

  // The command object stays the same while the state changes, so title and enabled state have to
  // be read anew on each call. The id matches "Trips", whose name then appears in the title.
  store.state().dialog->lastImportSourceId.set(UUID::fromInteger(1));
  EXPECT_EQ(last.title().toStdString(), "Add Images from “Trips”…");
  EXPECT_TRUE(last.isEnabled());

  ImportingFeature::State pending(1);
  // A pending import of looks disables the commands for images as well: all of them share the
  // dialog's single destination.
  pending.dialog->destination = F::FileImport{F::FileImport::Looks{}, false};
  Store<Root> busy(std::move(pending), Root{}, {}, QtMainQueue::make());
  for (const AppCommand* command : std::vector<const AppCommand*>{new ImportCommand(busy.view()), new ImportFilesCommand(busy.view()),
                                                                  new ImportLooksCommand(busy.view())}) {
    EXPECT_FALSE(command->isEnabled()) << command->title().toStdString() << ": the open panel is pending";
    delete command;
  }
  // Without a store the command has no state to read and is simply disabled.
  EXPECT_FALSE(ImportCommand(std::nullopt).isEnabled());
}

}  // namespace
}  // namespace pelora
