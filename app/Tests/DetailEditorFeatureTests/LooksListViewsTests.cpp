// The looks column's rows, lists, drags, drops and export, offscreen, over a
// store that records what the views send.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "Clocks/Scheduler.h"
#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/DefaultLookSlotRow.h"
#include "DetailEditorFeature/EditableTextField.h"
#include "DetailEditorFeature/EmptyLookSlotRow.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/FilledLookSlotRow.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/LookList/DraggedLook.h"
#include "DetailEditorFeature/LookList/LookShortcutsListView.h"
#include "DetailEditorFeature/LookList/LooksOrganizerListView.h"
#include "DetailEditorFeature/LookListItemView.h"
#include "DetailEditorFeature/LooksListView.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "IssueReporting/IssueReporting.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TemporaryFolders/TemporaryFolders.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using F = LooksListFeature;
using testing::application;
using testing::drawn;

// Records every action; lets the real feature handle those that write no
// database (expansion, export, alert).
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // Shared, because the store works on its own copy of the recorder: what that copy records has to
  // be visible in the test's recorder too. It also lets the const reduce() append.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    // These actions get their real state changes, so views can fold, open the export dialog and
    // show the alert. For all others the state stays as it was, and a list keeps its rows and
    // indexes however many moves or drops a test sends.
    if (std::holds_alternative<F::looksListExpandedChanged>(action) ||
        std::holds_alternative<F::exportLookButtonTapped>(action) ||
        std::holds_alternative<F::lookExportIsPresented>(action) ||
        std::holds_alternative<F::lookExportResult>(action) || std::holds_alternative<F::alert>(action))
      return F{}.reduce(state, action);
    return Effect<Action>::none();
  }
};

LookDocument document(std::optional<std::string> name) {
  return LookDocument(UUID::random(), std::move(name), ResolvedLook::defaultValue());
}
LookListItem look(std::int64_t id, std::optional<std::string> name, std::optional<LookShortcut> shortcut = {}) {
  return LookListItem(id, shortcut, document(std::move(name)));
}

// Holds a store over fixed values in place of a database. Views are built on view(), the actions
// they send are collected with take(), and advance() delivers what waits on the main queue.
struct Column {
  explicit Column(LooksList::Value list, NumberRowMode mode = NumberRowMode::preferRatings, bool expanded = true,
                  std::optional<ResolvedPhoto> photo = std::nullopt) {
    // Comes first because Qt needs its application object before any widget is made; tests create
    // their views after the column.
    application();
    F::State state;
    state.looksList = SharedFetch<LooksList::Value>(std::move(list));
    state.numberRowMode = Shared<NumberRowMode>(mode);
    state.isLooksListExpanded = Shared<bool>(expanded);
    state.editableItem = SharedReader<std::optional<ResolvedPhoto>>::constant(std::move(photo));
    store = std::make_unique<Store<Recorder>>(std::move(state), recorder);
  }
  LooksListStore view() const { return store->view(); }
  // Empties the record as it returns it, so each expectation covers just the actions sent since
  // the previous take().
  std::vector<F::Action> take() { return std::exchange(*recorder.sent, {}); }
  // Needed where dropped documents are loaded, since they arrive through the main queue. Does
  // nothing when that queue is not a TestScheduler.
  void advance() {
    if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->advance();
  }

  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
};

// Widgets must have their final geometry before a test maps positions or sends mouse events, so
// the pending layout and show events are processed here.
template <class W>
void lay(W& widget, int height = 700) {
  widget.resize(280, height);
  widget.show();
  QCoreApplication::processEvents();
}

// The drop info of this application's drag of `item`, at `y`.
DropInfo inAppDrag(const LookListItem& item, double y) {
  std::unique_ptr<QMimeData> data(makeDraggedLookData(item.lookId, item.document));
  DropInfo info(DropInfo::fromMimeData(*data).items(), {10, y}, true);
  // Asking for the URLs yields the drag's file, which lies in a folder of its own. That folder is
  // removed so that the many simulated drags leave no files behind.
  for (const QUrl& url : data->urls())
    std::filesystem::remove_all(std::filesystem::path(url.toLocalFile().toStdString()).parent_path());
  return info;
}
// Brings a drag to the point of hovering and leaves performDrop to the caller, so a test can look
// at the target and the dimming in between. The assertion ends this helper and not the test, and
// needs its void return type.
void dropWith(TypedDropDelegate& delegate, const DropInfo& info) {
  ASSERT_TRUE(delegate.validateDrop(info));
  delegate.dropEntered(info);
  delegate.dropUpdated(info);
}
// `widget` has to be a descendant of `list`, as mapTo requires.
double middleOf(const QWidget* widget, const QWidget* list) {
  return widget->mapTo(list, QPoint(0, widget->height() / 2)).y();
}

// Gives the three states a row distinguishes: no look, a look used as it is, and a look that was
// modified, where a formation carries the reference. `modified` needs a look id, since it is
// dereferenced.
ResolvedPhoto photoUsing(std::optional<std::int64_t> lookId, bool modified) {
  ResolvedPhoto photo;
  photo.projectItemId = 1;
  if (modified) {
    FormationComponent formation;
    formation.lookReference = LookReference::fromInt(*lookId);
    photo.formationComponent = formation;
  } else if (lookId) {
    photo.referencedLookComponent =
        ReferencedLookComponent::make(ResolvedLook::defaultValue(), LookReference::fromInt(*lookId));
  }
  return photo;
}

// --- Rows

TEST(LookRows, NamesKeysAndMenus) {
  // The first group holds the entries of the list, the second the looks with a shortcut. In split
  // mode shortcuts one to five sit on the keys 6 to 0, which the labels below rely on.
  Column column({{look(7, std::nullopt)}, {look(3, "Warm", LookShortcut::one)}}, NumberRowMode::split);
  LookListItemView row(column.view(), column.store->state().looksList.get().items[0]);
  EXPECT_EQ(row.nameField()->shownName(), "Untitled");
  std::unique_ptr<QMenu> menu(row.makeContextMenu());
  QStringList entries;
  for (QAction* action : menu->actions()) entries << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(entries, (QStringList{"Rename", "Duplicate", "Set Shortcut", "-", "Remove", "-", "Export Look\u2026"}));
  QMenu* shortcuts = menu->actions()[2]->menu();
  ASSERT_NE(shortcuts, nullptr);
  QStringList keys;
  for (QAction* action : shortcuts->actions()) keys << action->text();
  EXPECT_EQ(keys, (QStringList{"6", "7", "8", "9", "0"}));
  // Indexes count separators as well: in the row's menu 1 is Duplicate, 4 is Remove and 6 is
  // Export. In the shortcut menu 4 is the key "0", which stands for shortcut five.
  shortcuts->actions()[4]->trigger();
  menu->actions()[1]->trigger();
  menu->actions()[4]->trigger();
  menu->actions()[6]->trigger();
  EXPECT_EQ(column.take(), (std::vector<F::Action>{F::setShortcutButtonTapped{7, LookShortcut::five},
                                                   F::duplicateButtonTapped{7}, F::removeButtonTapped{7},
                                                   F::exportLookButtonTapped{7}}));
  // Renaming only opens the field. It sends nothing, as the next take() shows, which finds just
  // the slot's action.
  menu->actions()[0]->trigger();
  EXPECT_TRUE(row.isEditing());
  EXPECT_EQ(row.nameField()->textField()->text(), "Untitled") << "renaming starts from the shown name";

  // A slot offers Unset Shortcut where a row of the list has the Set Shortcut submenu; the other
  // entries are the same.
  FilledLookSlotRow slot(column.view(), column.store->state().looksList.get().shortcuts[0]);
  ASSERT_NE(slot.keyLabel(), nullptr);
  EXPECT_EQ(slot.keyLabel()->text(), "6");
  std::unique_ptr<QMenu> slotMenu(slot.makeContextMenu());
  entries.clear();
  for (QAction* action : slotMenu->actions()) entries << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(entries, (QStringList{"Rename", "Duplicate", "Unset Shortcut", "-", "Remove", "-", "Export Look\u2026"}));
  slotMenu->actions()[2]->trigger();
  EXPECT_EQ(column.take(), std::vector<F::Action>{F::unsetShortcutButtonTapped{3}});

  // The same shortcut five is labelled "0" in split mode and "5" when looks have the whole number
  // row.
  EXPECT_EQ(EmptyLookSlotRow(LookShortcut::one, NumberRowMode::split).keyLabel()->text(), "6");
  EXPECT_EQ(EmptyLookSlotRow(LookShortcut::five, NumberRowMode::split).keyLabel()->text(), "0");
  EXPECT_EQ(EmptyLookSlotRow(LookShortcut::five, NumberRowMode::preferLooks).keyLabel()->text(), "5");
}

TEST(LookRows, TheBaseSlotShowsTheBaseKeyOfTheLayout) {
  // One row of the table: the mode and layout going in, then the text, symbol and command glyph
  // expected on the base slot's key.
  struct Case {
    NumberRowMode mode;
    KeyboardLayout layout;
    QString text;
    std::string symbol;
    bool glyph;
  };
  KeyboardLayout minus;
  minus.glyphs[27] = "-";
  KeyboardLayout apostrophe;
  apostrophe.glyphs[27] = "'";
  // In split mode the label follows the layout: a minus is drawn as a symbol, an apostrophe is
  // written as text. In the other two modes it is "0" whatever the layout has, with the command
  // glyph when ratings are preferred.
  const Case cases[] = {
      {NumberRowMode::split, minus, "", "minus", false},
      {NumberRowMode::split, apostrophe, "'", "", false},
      {NumberRowMode::preferRatings, minus, "0", "", true},
      {NumberRowMode::preferLooks, minus, "0", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Column column({}, c.mode);
    QWidget holder;
    // The layout is set on the parent before the row is made under it, so the row finds it when it
    // builds its label. The row belongs to the parent, which deletes it.
    environment::setKeyboardLayout(&holder, c.layout);
    auto* row = new DefaultLookSlotRow(column.view(), &holder);
    ASSERT_NE(row->keyLabel(), nullptr);
    EXPECT_EQ(row->keyLabel()->text(), c.text);
    EXPECT_EQ(row->keyLabel()->symbol(), c.symbol);
    EXPECT_EQ(row->keyLabel()->showsCommandGlyph(), c.glyph);
  }
}

TEST(LookRows, TheRowOfThePhotosLookIsSelectedUnlessTheLookIsModified) {
  const LooksList::Value list{{look(7, "Cool")}, {}};
  struct Case {
    std::optional<ResolvedPhoto> photo;
    bool base, cool;
  };
  // The base slot counts as selected when there is a photo that uses no look, not when there is no
  // photo. With look 7 modified neither row is selected, since the photo no longer shows the look
  // as stored.
  const Case cases[] = {
      {std::nullopt, false, false},
      {photoUsing(std::nullopt, false), true, false},
      {photoUsing(7, false), false, true},
      {photoUsing(7, true), false, false},
  };
  for (const Case& c : cases) {
    Column column(list, NumberRowMode::preferRatings, true, c.photo);
    DefaultLookSlotRow base(column.view());
    LookListItemView cool(column.view(), list.items[0]);
    lay(base, 40);
    const auto style = [](const QWidget* row) { return chickletStyle(row->findChild<ChickletRow*>()); };
    EXPECT_EQ(style(&base), c.base ? ChickletStyle::selected() : ChickletStyle::primary(false));
    EXPECT_EQ(style(&cool), c.cool ? ChickletStyle::selected() : ChickletStyle::primary(false));
    // The base slot sends an empty look id in all four cases; it is left to the feature to ignore
    // the tap when there is no photo to write to.
    QTest::mouseClick(&base, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(column.take(), std::vector<F::Action>{F::lookRowTapped{std::nullopt}}) << "a click without photo still sends";
  }
}

TEST(LookRows, ADoubleClickAppliesOnceAndOpensTheNameWhichSubmitsOnlyText) {
  Column column({{}, {look(3, "Warm", LookShortcut::two)}});
  FilledLookSlotRow slot(column.view(), column.store->state().looksList.get().shortcuts[0]);
  lay(slot, 40);
  // As the platform delivers a double click: press, release, the second
  // press as a double click, release.
  QTest::mouseClick(&slot, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::mouseDClick(&slot, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::mouseRelease(&slot, Qt::LeftButton, {}, QPoint(40, 10));
  // Two presses and two releases must give one tap, or a double click would put two steps on the
  // undo stack.
  EXPECT_EQ(column.take(), std::vector<F::Action>{F::lookRowTapped{3}});
  ASSERT_TRUE(slot.isEditing());
  // The pointer is kept for the whole test, so the row has to reuse one line edit each time
  // renaming starts.
  QLineEdit* field = slot.nameField()->textField();
  EXPECT_EQ(field->text(), "Warm");
  // Selects and deletes the old text before typing, because renaming starts with the current name
  // in the field.
  const auto retype = [&](const QString& text) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  };
  // Text of nothing but spaces is empty once trimmed. Return then closes the field without a
  // rename.
  retype("   ");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(slot.isEditing());
  slot.startRenaming();
  retype("Other");
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(slot.isEditing());
  EXPECT_EQ(column.take(), std::vector<F::Action>{}) << "spaces and Escape submit nothing";
  slot.startRenaming();
  // The field trims, so " Warmer " is sent as "Warmer". The feature stores the text it is given
  // unchanged, which makes this the place where the spaces go.
  retype(" Warmer ");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(column.take(), (std::vector<F::Action>{F::onSubmitRename{3, "Warmer"}}));
}

// --- Dragged looks

TEST(DraggedLook, ADragCarriesTheDocumentItsFileAndTheInternalLook) {
  application();
  // One look with a name and one without, to cover both ways a file name comes about.
  const LookDocument first = document("Film");
  const LookDocument second = document(std::nullopt);
  std::unique_ptr<QMimeData> a(makeDraggedLookData(4, first));
  std::unique_ptr<QMimeData> b(makeDraggedLookData(5, second));
  ASSERT_TRUE(sharedDraggedLook().get());
  EXPECT_EQ(sharedDraggedLook().get()->lookId, 5) << "the later drag";

  // The order matters to receivers that take the first format they know: the document itself comes
  // before its file, and the internal format last.
  EXPECT_EQ(a->formats(), (QStringList{"application/x-pelora-look", "text/uri-list",
                                       "application/x-co.sorvanel.pelora.internal.draggedLook"}));
  EXPECT_EQ(LookDocument::decode(a->data("application/x-pelora-look").toStdString()), first);
  const auto internal =
      nlohmann::json::parse(a->data("application/x-co.sorvanel.pelora.internal.draggedLook").toStdString());
  ASSERT_TRUE(internal.is_object());
  // Exactly the id and the document. The document is nested as a JSON object and not as a string,
  // so it compares equal to the parsed transfer data.
  EXPECT_EQ(internal.size(), 2u);
  EXPECT_EQ(internal.at("lookId"), 4);
  EXPECT_EQ(internal.at("document"), nlohmann::json::parse(first.transferData()));

  const QList<QUrl> urls = a->urls();
  ASSERT_EQ(urls.size(), 1);
  EXPECT_EQ(urls[0].fileName(), "Film.peloralook");
  EXPECT_EQ(LookDocument::read(URL::fileURL(urls[0].toLocalFile().toStdString(), false)), first);
  EXPECT_EQ(a->urls(), urls) << "written once";
  // A drag always needs a file name, so an unnamed look gets one here, while suggestedLookFileName
  // gives none and leaves an export's name field empty.
  EXPECT_TRUE(b->urls()[0].fileName().endsWith(".peloralook"));
  EXPECT_EQ(suggestedLookFileName(second), std::nullopt);
  for (const auto& url : {urls[0], b->urls()[0]})
    std::filesystem::remove_all(std::filesystem::path(url.toLocalFile().toStdString()).parent_path());
}

// A drag's file goes once its drag has ended, or with its data; a file that
// another application took stays until quit. The process's folder of look
// drags is listed for the bounded ways out meanwhile.
TEST(DraggedLook, ADragsFileGoesWhenTheDragEndsOrAtQuitWhenAnotherApplicationTookIt) {
  application();
  namespace fs = std::filesystem;
  // Clears what earlier drags left, so the count taken next does not already include the folder of
  // look drags.
  removeLookDragFiles();
  const int listed = temporaryFoldersListed();
  // The ways a drag can finish: ended without another application taking the file, ended with the
  // file taken, and the data destroyed with no end announced.
  enum class End { here, elsewhere, dataDestroyed };
  for (const End end : {End::here, End::elsewhere, End::dataDestroyed}) {
    SCOPED_TRACE(static_cast<int>(end));
    std::unique_ptr<QMimeData> data(makeDraggedLookData(4, document("Film")));
    std::unique_ptr<QMimeData> other(makeDraggedLookData(5, document("Film")));
    const fs::path file = data->urls()[0].toLocalFile().toStdString();
    const fs::path otherFile = other->urls()[0].toLocalFile().toStdString();
    // The nesting is temporary directory, the process's folder of look drags, a folder for each
    // drag, the file. The folder for each drag is what lets two looks named "Film" exist side by
    // side.
    const fs::path folder = file.parent_path().parent_path();
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_NE(file, otherFile) << "two looks of one name";
    EXPECT_EQ(otherFile.parent_path().parent_path(), folder);
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(temporaryFoldersListed(), listed + 1) << "the folder of look drags, once";

    // The second argument says that another application took the file, which is the one case where
    // it has to outlive the drag.
    if (end == End::dataDestroyed) data.reset();
    else endLookDrag(data.get(), end == End::elsewhere);
    EXPECT_EQ(fs::exists(file), end == End::elsewhere);
    EXPECT_EQ(fs::exists(file.parent_path()), end == End::elsewhere);
    if (data) {
      // After an end in this application the data offers no URL at all; asking again must not
      // write the file anew.
      EXPECT_EQ(data->urls().isEmpty(), end != End::elsewhere) << "no file once it is gone";
      data.reset();
    }
    EXPECT_EQ(fs::exists(file), end == End::elsewhere) << "kept past its data";
    EXPECT_TRUE(fs::exists(otherFile)) << "another drag's file stays";

    // Removes the whole folder, including the file of `other`, whose data still exists. With the
    // count back at its start the next pass begins under the same conditions.
    removeLookDragFiles();  // as at quit
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(temporaryFoldersListed(), listed);
  }
}

// Quitting the application removes the files of look drags.
TEST(DraggedLook, QuittingRemovesTheFilesOfLookDrags) {
  application();
  namespace fs = std::filesystem;
  std::unique_ptr<QMimeData> data(makeDraggedLookData(4, document("Film")));
  const fs::path file = data->urls()[0].toLocalFile().toStdString();
  // Marked as taken by another application, so the file survives the end of the drag. Otherwise it
  // would be gone already and the check after quitting would prove nothing.
  endLookDrag(data.get(), true);
  ASSERT_TRUE(fs::exists(file));
  // The quit is queued as a timer because it takes effect only once the event loop runs, which the
  // next line starts.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_FALSE(fs::exists(file.parent_path().parent_path()));
}

// The bounded ways out of the process, which run no destructor, remove the
// files of look drags too.
TEST(DraggedLook, TheBoundedWaysOutRemoveTheFilesOfLookDrags) {
  application();
  namespace fs = std::filesystem;
  std::unique_ptr<QMimeData> data(makeDraggedLookData(4, document("Film")));
  const fs::path file = data->urls()[0].toLocalFile().toStdString();
  // Again marked as taken elsewhere, so that the file is still there for the removal under test.
  endLookDrag(data.get(), true);
  ASSERT_TRUE(fs::exists(file));
  removeTemporaryFoldersNow();
  EXPECT_FALSE(fs::exists(file.parent_path().parent_path()));
  removeLookDragFiles();
}

TEST(DraggedLook, DropsTakeDocumentsAsDataOrLookFilesAndSkipWhatDoesNotRead) {
  application();
  const LookDocument good = document("Good");
  // Only this application's drags count as a dragged look.
  std::unique_ptr<QMimeData> data(makeDraggedLookData(4, good));
  // The two infos carry the same data and differ in the flag for a drag of this application. The
  // id in the internal format counts only when that flag is set.
  const DropInfo fromHere(DropInfo::fromMimeData(*data).items(), {}, true);
  const DropInfo fromElsewhere(DropInfo::fromMimeData(*data).items(), {}, false);
  EXPECT_EQ(inApplicationDraggedLookId(fromHere), 4);
  EXPECT_EQ(inApplicationDraggedLookId(fromElsewhere), std::nullopt);
  std::filesystem::remove_all(std::filesystem::path(data->urls()[0].toLocalFile().toStdString()).parent_path());

  const auto folder = std::filesystem::temp_directory_path() / ("LookDrops-" + UUID::random().uuidString());
  std::filesystem::create_directories(folder);
  // Writes a file into the test's folder and returns its URL, ready to be put into mime data.
  const auto write = [&](const std::string& name, const std::string& contents) {
    std::ofstream(folder / name) << contents;
    return QUrl::fromLocalFile(QString::fromStdString((folder / name).string()));
  };
  QMimeData files;
  // The photo is skipped without a word, as its extension is not a look's. "b.PELORALOOK" does
  // count as a look file, whatever the case of its extension, but does not parse, so it accounts
  // for the one reported issue.
  files.setUrls({write("a.peloralook", good.encode()), write("photo.jpg", "jpeg"), write("b.PELORALOOK", "not json"),
                 write("c.peloralook", document("Other").encode())});
  std::vector<DroppedLookDocument> loaded;
  {
    ExpectedIssues issues("DroppedLookDocument");
    // The result only says that the drop holds something to load. The documents come later through
    // the callback on the main queue, so `loaded` is filled after the advance below.
    EXPECT_TRUE(loadDroppedLookDocuments(DropInfo::fromMimeData(files),
                                         [&](std::vector<DroppedLookDocument> documents) { loaded = documents; }));
    if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->advance();
    EXPECT_EQ(issues.matched(), 1);
  }
  ASSERT_EQ(loaded.size(), 2u);
  // The files that could be read keep the order in which they were dropped.
  EXPECT_EQ(loaded[0].document, good);
  EXPECT_EQ(loaded[1].document.name, "Other");
  QMimeData photos;
  photos.setUrls({write("photo.jpg", "jpeg")});
  EXPECT_FALSE(hasLookDocuments(DropInfo::fromMimeData(photos)));
  std::filesystem::remove_all(folder);
}

// Look files dropped on the list that are a FIFO, a link to /dev/zero, a
// folder or a file of gigabytes are refused at once, each reported with
// its file's error; the other files of the drop still come in.
TEST(DraggedLook, DroppedLookFilesThatAreNoRegularFilesOfALooksSizeAreRefusedAtOnce) {
  application();
  testing::TemporaryDirectory temporary;
  const auto folder = temporary.path();
  std::ofstream(folder / "good.peloralook") << document("Good").encode();
  QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString((folder / "good.peloralook").string()))};
  // Each special file bears the extension of a look, so the name alone does not rule it out.
  // Opening a FIFO without a writer would block and /dev/zero never ends, so the kind and size
  // must be checked before any reading.
  for (testing::SpecialFile kind : testing::specialFiles()) {
    const auto path = folder / ("placed-" + std::to_string(int(kind)) + ".peloralook");
    testing::placeSpecialFile(path, kind);
    urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
  }
  QMimeData files;
  files.setUrls(urls);
  std::vector<DroppedLookDocument> loaded;
  {
    ExpectedIssues issues("could");
    EXPECT_TRUE(loadDroppedLookDocuments(DropInfo::fromMimeData(files),
                                         [&](std::vector<DroppedLookDocument> documents) { loaded = documents; }));
    if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->advance();
    // One issue for each of the four special files; the good file adds none.
    EXPECT_EQ(issues.matched(), 4);
  }
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].document.name, "Good");
}

// --- The shortcuts list

TEST(LookShortcutsList, SlotsFollowTheNumberRowAndDropsGiveTheirShortcut) {
  const LookListItem held = look(3, "Warm", LookShortcut::two);
  const LookListItem seven = look(8, "Late", LookShortcut::seven);
  // The base slot is not part of the count: split mode has room for shortcuts one to five, and a
  // number row given to looks has one to nine.
  for (auto [mode, count] : {std::pair{NumberRowMode::split, 5u}, std::pair{NumberRowMode::preferLooks, 9u}}) {
    Column column({{look(1, "Plain")}, {held, seven}}, mode);
    LookShortcutsListView list(column.view());
    lay(list);
    ASSERT_EQ(list.shortcuts().size(), count);
    EXPECT_NE(list.baseSlot(), nullptr);
    EXPECT_NE(dynamic_cast<FilledLookSlotRow*>(list.slotContent(LookShortcut::two)), nullptr);
    EXPECT_NE(dynamic_cast<EmptyLookSlotRow*>(list.slotContent(LookShortcut::one)), nullptr);
    // A look with shortcut seven has no slot in split mode. The organizer list shows it instead.
    EXPECT_EQ(list.slotRow(LookShortcut::seven) != nullptr, mode != NumberRowMode::split);
  }

  Column column({{look(1, "Plain")}, {held}}, NumberRowMode::split);
  LookShortcutsListView list(column.view());
  lay(list);
  drawn(list, "LookShortcutsList");
  auto& delegate = list.dropDelegate();
  // The gap between slots one and two, and the base slot: no target.
  const double gap = list.slotRow(LookShortcut::two)->mapTo(&list, QPoint(0, 0)).y() - 1.5;
  for (double y : {gap, middleOf(list.baseSlot(), &list)}) {
    // The list accepts the drag as a whole even where there is no target, so validateDrop succeeds
    // inside the helper and it is performDrop that refuses.
    dropWith(delegate, inAppDrag(held, y));
    EXPECT_EQ(list.targetedShortcut(), std::nullopt);
    EXPECT_FALSE(delegate.performDrop(inAppDrag(held, y)));
  }
  // Over its own slot: dimmed, and the drop sends the same shortcut.
  const double two = middleOf(list.slotRow(LookShortcut::two), &list);
  dropWith(delegate, inAppDrag(held, two));
  EXPECT_EQ(list.targetedShortcut(), LookShortcut::two);
  // The dragged look is dimmed in its own slot while a target is hovered; the other slots stay
  // opaque.
  EXPECT_EQ(lookRowOpacity(list.slotRow(LookShortcut::two)), 0.25);
  EXPECT_EQ(lookRowOpacity(list.slotRow(LookShortcut::one)), 1.0);
  EXPECT_TRUE(delegate.performDrop(inAppDrag(held, two)));
  EXPECT_EQ(column.take(), (std::vector<F::Action>{F::setShortcutFromDrop{3, LookShortcut::two}}));
  EXPECT_EQ(sharedDraggedLook().get(), std::nullopt) << "the drop clears the dragged look";
  EXPECT_EQ(lookRowOpacity(list.slotRow(LookShortcut::two)), 1.0);
  // The same drag is refused until it leaves.
  EXPECT_EQ(delegate.dropUpdated(inAppDrag(held, two)), DropProposal{DropOperation::cancel});
  EXPECT_EQ(list.targetedShortcut(), std::nullopt);
  delegate.dropExited(DropInfo());
  EXPECT_FALSE(list.isDropComplete());

  // Three files from a file manager onto slot two: three imports in order.
  const auto folder = std::filesystem::temp_directory_path() / ("LookSlots-" + UUID::random().uuidString());
  std::filesystem::create_directories(folder);
  QList<QUrl> urls;
  for (const char* name : {"A", "B", "C"}) {
    std::ofstream(folder / (std::string(name) + ".peloralook")) << document(std::string(name)).encode();
    urls << QUrl::fromLocalFile(QString::fromStdString((folder / (std::string(name) + ".peloralook")).string()));
  }
  QMimeData files;
  files.setUrls(urls);
  const QPoint at(20, int(two));
  // From here the drag goes through real Qt events and not through the delegate, which also covers
  // how the widget passes them on. Qt expects an accepted enter before moves and a drop.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &move);
  EXPECT_EQ(list.targetedShortcut(), LookShortcut::two);
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The files are loaded after the drop has been accepted, so no import is sent before the main
  // queue advances.
  column.advance();
  const auto sent = column.take();
  ASSERT_EQ(sent.size(), 3u);
  // The files arrive as A, B, C, each with the same shortcut and no position. The order matters
  // because the last import keeps the slot in the feature.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& imported = std::get<F::importLookDocumentFromDrop>(sent[i]);
    EXPECT_EQ(imported.document.name, std::string(1, char('A' + i)));
    EXPECT_EQ(imported.position, std::nullopt);
    EXPECT_EQ(imported.shortcut, LookShortcut::two);
  }
  // Photos are never taken.
  QMimeData photos;
  photos.setUrls({QUrl::fromLocalFile("/tmp/a.jpg")});
  QDragEnterEvent photoEnter(at, Qt::CopyAction, &photos, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &photoEnter);
  EXPECT_FALSE(photoEnter.isAccepted());
  std::filesystem::remove_all(folder);
}

// --- The organizer list

TEST(LooksOrganizerList, RowsMoveByTheirIndexAndSlotLooksComeInByPosition) {
  const LookListItem one = look(1, "One"), two = look(2, "Two"), three = look(3, "Three");
  const LookListItem slotted = look(9, "Slotted", LookShortcut::one);
  const LookListItem seven = look(8, "Late", LookShortcut::seven);
  // In split mode shortcut one has a slot of its own, while seven has none. Look 8 therefore
  // appears below the entries here, and look 9 does not.
  Column column({{one, two, three}, {slotted, seven}}, NumberRowMode::split);
  LooksOrganizerListView list(column.view());
  lay(list);
  drawn(list, "LooksOrganizerList");
  EXPECT_EQ(list.rowIds(), (std::vector<std::int64_t>{1, 2, 3, 8})) << "a hidden shortcut is listed last";
  auto& delegate = list.dropDelegate();
  // Performs a complete drop at a height in the list and returns whether it was taken.
  const auto dropAt = [&](const LookListItem& dragged, double y) {
    dropWith(delegate, inAppDrag(dragged, y));
    return delegate.performDrop(inAppDrag(dragged, y));
  };
  // The divider of a look is the line above its row, so dropping there places the dragged look
  // before it: the divider of look 2 means index 1.
  const auto dividerY = [&](std::int64_t id) { return middleOf(list.dividerOf(id), &list); };

  // While it hovers a target the dragged row is dimmed, and the line shows.
  dropWith(delegate, inAppDrag(one, dividerY(2)));
  EXPECT_EQ(list.currentTarget(), LooksOrganizerListView::Target{2});
  EXPECT_TRUE(list.dividerOf(2)->isActive());
  EXPECT_EQ(lookRowOpacity(list.itemViewOf(1)), 0.25);
  EXPECT_EQ(lookRowOpacity(list.itemViewOf(2)), 1.0);
  delegate.dropExited(DropInfo());
  EXPECT_EQ(lookRowOpacity(list.itemViewOf(1)), 1.0);

  EXPECT_TRUE(dropAt(one, dividerY(2)));
  EXPECT_TRUE(dropAt(one, middleOf(list.landingArea(), &list)));
  EXPECT_TRUE(dropAt(slotted, dividerY(2)));
  EXPECT_TRUE(dropAt(seven, dividerY(3)));
  EXPECT_FALSE(dropAt(one, middleOf(list.rowOf(8), &list))) << "a hidden shortcut's row is no target";
  EXPECT_FALSE(dropAt(one, middleOf(list.header(), &list))) << "nor the header of a list with rows";
  // Entries of the list move by their index, looks with a shortcut come in by id, even look 8 with
  // its row in this list. The landing area is index 3, after the last entry. As the recorder moves
  // nothing, all indexes refer to One, Two, Three.
  EXPECT_EQ(column.take(), (std::vector<F::Action>{F::move{{0}, 1}, F::move{{0}, 3}, F::setPositionFromDrop{9, 1},
                                                   F::setPositionFromDrop{8, 2}}));

  // The header folds; folded, every drop goes to the end.
  list.header()->parentContent()->expansionButton()->click();
  EXPECT_FALSE(column.store->state().isLooksListExpanded.get());
  EXPECT_EQ(list.rowIds(), std::vector<std::int64_t>{});
  // Drops the record of the expansion change, so the next expectation holds just the drop.
  column.take();
  // The header was refused as a target while rows were visible. Folded, it stands for the end of
  // the list: three entries give index 3.
  EXPECT_TRUE(dropAt(slotted, middleOf(list.header(), &list)));
  EXPECT_EQ(column.take(), (std::vector<F::Action>{F::setPositionFromDrop{9, 3}}));
  std::unique_ptr<QMenu> menu(list.header()->makeContextMenu());
  menu->actions()[0]->trigger();
  EXPECT_EQ(column.take(), std::vector<F::Action>{F::newLookButtonTapped{}});
}

TEST(LooksOrganizerList, DroppedDocumentsGoToTheDropsIndex) {
  Column column({{look(1, "One"), look(2, "Two"), look(3, "Three")}, {}});
  LooksOrganizerListView list(column.view());
  lay(list);
  QMimeData data;
  // The document comes as plain data without the internal format, so there is no look id and the
  // drop has to import.
  data.setData("application/x-pelora-look", QByteArray::fromStdString(document("Dropped").transferData()));
  auto& delegate = list.dropDelegate();
  const DropInfo info(DropInfo::fromMimeData(data).items(), {10, middleOf(list.dividerOf(3), &list)}, false);
  dropWith(delegate, info);
  EXPECT_EQ(lookRowOpacity(list.itemViewOf(1)), 1.0) << "documents dim no row";
  EXPECT_TRUE(delegate.performDrop(info));
  // Dropped data is delivered through the main queue just as files are.
  column.advance();
  const auto sent = column.take();
  ASSERT_EQ(sent.size(), 1u);
  const auto& imported = std::get<F::importLookDocumentFromDrop>(sent[0]);
  EXPECT_EQ(imported.document.name, "Dropped");
  // The divider above the third entry is index 2, the same rule as for dragged rows.
  EXPECT_EQ(imported.position, 2);
  EXPECT_EQ(imported.shortcut, std::nullopt);
}

// --- The column and its export

TEST(LooksListView, ExportWritesTheDocumentAndShowsAFailure) {
  const LookListItem film = look(4, "Film"), nameless = look(5, std::nullopt);
  Column column({{film, nameless}, {}});
  LooksListView view(column.view());
  lay(view);
  drawn(view, "LooksListView");
  EXPECT_NE(view.shortcutsList(), nullptr);
  EXPECT_NE(view.organizerList(), nullptr);
  EXPECT_EQ(view.exportDialog(), nullptr);

  const auto folder = std::filesystem::temp_directory_path() / ("LookExport-" + UUID::random().uuidString());
  std::filesystem::create_directories(folder);
  // The recorder passes this action to the real feature, which sets exportingLook; the view
  // answers that state by opening the dialog.
  column.store->send(F::exportLookButtonTapped{4});
  QFileDialog* dialog = view.exportDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->nameFilters(), QStringList{"Looks (*.peloralook)"});
  // "fileNameEdit" is the object name Qt gives the name field of its own file dialog, so the
  // dialog must not be a native one here.
  auto nameField = [](QFileDialog* d) { return d->findChild<QLineEdit*>("fileNameEdit")->text(); };
  EXPECT_EQ(nameField(dialog), "Film");
  const QString target = QString::fromStdString((folder / "Film.peloralook").string());
  // Stands in for the user's choice: the signal makes the view write the file, and done() then
  // closes the dialog.
  emit dialog->fileSelected(target);
  // QFileDialog makes done() protected; through the base class it can be called, and being virtual
  // it still runs the dialog's own version.
  static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
  EXPECT_EQ(view.exportDialog(), nullptr);
  EXPECT_FALSE(column.store->state().exportingLook) << "closing the dialog ends the export";
  // Reading the file back and comparing whole documents covers both the writing and the format.
  EXPECT_EQ(LookDocument::read(URL::fileURL(target.toStdString(), false)), film.document);
  EXPECT_EQ(view.alert(), nullptr);

  column.store->send(F::exportLookButtonTapped{5});
  ASSERT_NE(view.exportDialog(), nullptr);
  EXPECT_EQ(nameField(view.exportDialog()), "") << "no name proposed";
  {
    ExpectedIssues issues("could not be exported");
    // The folder "missing" was never created, so the file cannot be opened for writing.
    emit view.exportDialog()->fileSelected(QString::fromStdString((folder / "missing" / "x.peloralook").string()));
    EXPECT_EQ(issues.matched(), 1);
  }
  // The failed write leaves the dialog open. It is closed here before the alert is looked for.
  view.exportDialog()->reject();
  ASSERT_NE(view.alert(), nullptr);
  EXPECT_NE(static_cast<QMessageBox*>(view.alert())->informativeText().indexOf("x.peloralook"), -1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pelora
