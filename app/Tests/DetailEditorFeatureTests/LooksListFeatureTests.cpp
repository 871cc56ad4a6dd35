// The looks column over a project database with its undo engine: what each
// action writes, under which undo name, and what it leaves alone.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "../ProjectFeatureTests/ProjectFixture.h"
#include "Clocks/Scheduler.h"
#include "ApplicationDirectories/ApplicationDirectories.h"
#include "DetailEditorFeature/LooksListFeature.h"
#include "DetailEditorFeature/LooksListOperations.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "SharedState/SharedReferences.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

using F = LooksListFeature;
namespace ops = looksListOperations;

// Nothing asynchronous finishes by itself here: work for the background waits in a manual queue
// and main queue work in a test scheduler until deliver() runs them. A test therefore acts through
// send() or undo(), which both deliver, and then reads the rows with lookColumn(), editColumn() or
// list().
class LooksListTest : public ::testing::Test {
 protected:
  // The project takes its poster from `background`, so `background` has to be constructed first,
  // which the order of the members ensures.
  LooksListTest() : project(background.poster()) {
    // The first version handed out is 101, so a stamped edit row can never be mistaken for one
    // that still holds the 7 inserted below. The shared pointer keeps one counter for every copy
    // of the generator.
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(100);
    project.values.set<EditVersionGenerator>(EditVersionGenerator{[counter] { return EditVersion{++*counter}; }});
    // With a constant UUID the name of a created look is predictable: its first five characters,
    // "DEADB".
    project.values.set<UUIDGenerator>(UUIDGenerator::constant(*UUID::fromString("DEADBEEF-0000-4000-8000-000000000000")));
    // Each test gets a folder of its own, so an expansion stored by one test cannot become the
    // starting state of another.
    const std::filesystem::path support = std::filesystem::temp_directory_path() /
                                          ("LooksListTest-" + UUID::random().uuidString());
    supportFolder = support;
    project.values.set<ApplicationDirectories>(ApplicationDirectories{[support] { return URL::fileURL(support.string(), true); },
                                                            [support] { return URL::fileURL(support.string(), true); }});
    const auto item = project.photo({project.file(project.folder("file:///media/Disk/"), "a.jpg")});
    // The edit row starts without a look, with a formation type and version 7. Tests compare
    // against these values to tell whether an operation cleared the formation or restamped the
    // row. The type is stored as JSON text, so its quotes are part of the value.
    editId = project.database.write([&](Connection& c) {
      c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status, editsFormationType, editVersion) "
                "VALUES (4, (SELECT primaryImageId FROM projectItems WHERE id = ?), 'current', '\"libRAW\"', 7)",
                item);
      return c.lastInsertedRowID();
    });
  }
  ~LooksListTest() override { std::filesystem::remove_all(supportFolder); }

  // The background queue goes first because its results are posted to the main queue; advancing
  // the main queue first would leave them waiting. It expects the project's main queue to be a
  // TestScheduler.
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }
  // A column over the photo (with its edit row, or without one), or over
  // no photo.
  std::unique_ptr<TestStore<F>> makeStore(bool withPhoto = true, bool withEditRow = true) {
    // An empty photo stands for no open photo. Without a photo `withEditRow` has no influence, and
    // without an edit row the photo has an item but no projectEditId, although the row still
    // exists in the database.
    std::optional<ResolvedPhoto> photo;
    if (withPhoto) {
      photo.emplace();
      photo->projectItemId = 1;
      if (withEditRow) photo->projectEditId = editId;
    }
    // The store is made inside project.run so that it picks up the project's dependencies.
    // Exhaustivity is off, so a test need not spell out every state change and received action.
    auto store = project.run([&] {
      auto made = std::make_unique<TestStore<F>>(F::State(1, SharedReader<std::optional<ResolvedPhoto>>::constant(photo)));
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
    // Lets the first fetch of the list arrive before the test sends anything.
    deliver();
    return store;
  }
  void send(TestStore<F>& store, F::Action action) {
    store.send(std::move(action));
    deliver();
  }
  // The newest step comes first, so front() is the name of the last undoable write.
  std::vector<std::string> undoNames() {
    return project.run([] { return dependency<UndoStack>().currentState().undo; });
  }
  void undo() {
    project.run([&] { project.manager->undo(); });
    deliver();
  }
  // Inserts the row directly, without the operations and without an undo step, so undoNames() is
  // still empty after a test has set up its looks. Ids count up from 1 in a fresh database.
  std::int64_t look(const std::optional<std::string>& name, double position,
                    std::optional<int> shortcut = std::nullopt) {
    return project.database.write([&](Connection& c) {
      c.execute("INSERT INTO projectLooks (projectId, dataVersion, name, position, shortcut) VALUES (1, 1, ?, ?, ?)",
                name, position, shortcut);
      return c.lastInsertedRowID();
    });
  }
  // An empty result means that the column is NULL. The row itself must exist, since the outer
  // optional of fetchOne is dereferenced. `column` becomes part of the SQL text, so it has to be a
  // column name and not a value.
  template <class T>
  std::optional<T> lookColumn(std::int64_t id, const std::string& column) {
    return project.database.read([&](Connection& c) {
      return *c.fetchOne<std::optional<T>>("SELECT " + column + " FROM projectLooks WHERE id = ?", id);
    });
  }
  // Reads any column as text, so one comparison serves ids, versions and JSON alike. "NULL" stands
  // for an empty column and "?" for a missing row, which keeps the two apart in a failure message.
  std::string editColumn(const std::string& column) {
    return project.database.read([&](Connection& c) {
      return c.fetchOne<std::string>("SELECT IFNULL(CAST(" + column + " AS TEXT), 'NULL') FROM projectEdits WHERE id = ?",
                                     editId)
          .value_or("?");
    });
  }
  // Unlike look(), this runs inside project.run, because the operations need the generators for
  // versions and UUIDs that the constructor replaced.
  template <class Body>
  void write(Body body) {
    project.run([&] { project.database.write([&](Connection& c) { body(c); }); });
  }
  std::vector<LookListItem> items() {
    return project.database.read([](Connection& c) { return LooksList{1}.fetch(c).items; });
  }
  LooksList::Value list() {
    return project.database.read([](Connection& c) { return LooksList{1}.fetch(c); });
  }
  static LookDocument document(std::optional<std::string> name) {
    return LookDocument(UUID::random(), std::move(name), ResolvedLook::defaultValue());
  }

  // Declared before `project`, which is built with its poster and so must also be destroyed before
  // it.
  testing::ManualQueue background;
  testing::ProjectFixture project;
  std::filesystem::path supportFolder;
  std::int64_t editId = 0;
};

// --- The operations

TEST_F(LooksListTest, CreatingALookAppliesItToTheOpenPhotoOnly) {
  std::int64_t created = 0;
  write([&](Connection& c) { created = ops::createLook(c, 1, editId); });
  EXPECT_EQ(lookColumn<std::string>(created, "name"), "DEADB");
  EXPECT_EQ(lookColumn<double>(created, "position"), 0.0);
  EXPECT_EQ(lookColumn<std::int64_t>(created, "shortcut"), std::nullopt);
  // The new look itself starts at version 0; it is the edit row of the photo that receives a fresh
  // version, checked below.
  EXPECT_EQ(lookColumn<std::int64_t>(created, "editVersion"), 0);
  EXPECT_NE(lookColumn<std::string>(created, "editsLookGraph"), std::nullopt) << "the default look, written out";
  EXPECT_EQ(editColumn("lookId"), std::to_string(created));
  EXPECT_EQ(editColumn("editsFormationType"), "NULL");
  EXPECT_EQ(editColumn("editsFormations"), "NULL");
  EXPECT_NE(editColumn("editVersion"), "7");

  // Without an edit row only the look is made.
  const std::string version = editColumn("editVersion");
  std::int64_t second = 0;
  // The edit row keeps its look and its version when no edit id is passed, even though it belongs
  // to the same project.
  write([&](Connection& c) { second = ops::createLook(c, 1, std::nullopt); });
  EXPECT_NE(second, created);
  EXPECT_EQ(editColumn("lookId"), std::to_string(created));
  EXPECT_EQ(editColumn("editVersion"), version);
}

// Every look inserted at position 0 moves the others of the project down by
// one (a schema trigger), so a copy is placed between its source and the
// next entry as they stand after its insert.
TEST_F(LooksListTest, ACopyStandsRightAfterItsSourceWithoutShortcut) {
  // The numbered look has a shortcut, so it is not among the list's entries. C at 7.0 is thus the
  // last entry although Numbered stands at 9.0.
  const auto numbered = look("Numbered", 9.0, 1);
  const auto a = look("A", 2.0);
  const auto b = look(std::nullopt, 3.0);
  const auto c = look("C", 7.0);
  const auto before = list();
  std::optional<std::int64_t> copyOfA, copyOfB, copyOfC, copyOfNumbered, missing;
  // The insert moves A from 2 to 3 and the unnamed look from 3 to 4, and the copy goes to (3 + 4)
  // / 2 = 3.5. Using the positions in `before` would give 2.5, ahead of A.
  write([&](Connection& conn) { copyOfA = ops::duplicateLook(conn, 1, a, before); });
  EXPECT_EQ(lookColumn<double>(a, "position"), 3.0);
  EXPECT_EQ(lookColumn<double>(b, "position"), 4.0);
  EXPECT_EQ(lookColumn<double>(*copyOfA, "position"), 3.5);
  EXPECT_EQ(lookColumn<std::string>(*copyOfA, "name"), "A Copy");
  // `before` is one copy old here, which does no harm to this case: C is still the last entry. Two
  // inserts have moved it from 7 to 9, so its copy goes to 10.
  write([&](Connection& conn) { copyOfC = ops::duplicateLook(conn, 1, c, before); });
  EXPECT_EQ(lookColumn<double>(c, "position"), 9.0);
  EXPECT_EQ(lookColumn<double>(*copyOfC, "position"), 10.0) << "the last entry: one past it";
  // Each against the list as the column holds it then.
  for (auto [source, copy] : {std::pair{b, &copyOfB}, std::pair{numbered, &copyOfNumbered}, std::pair{std::int64_t{999}, &missing}}) {
    const auto now = list();
    // The bindings are captured by initializers because C++17 does not let a lambda capture a
    // structured binding directly.
    write([&, source = source, copy = copy](Connection& conn) { *copy = ops::duplicateLook(conn, 1, source, now); });
  }
  EXPECT_EQ(lookColumn<std::string>(*copyOfB, "name"), std::nullopt) << "an unnamed look gives an unnamed copy";
  EXPECT_EQ(lookColumn<std::int64_t>(*copyOfNumbered, "shortcut"), std::nullopt);
  EXPECT_EQ(lookColumn<std::int64_t>(numbered, "shortcut"), 1);
  EXPECT_EQ(missing, std::nullopt);
  // Four looks and four copies; the unknown id 999 has added no row.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks"), 8);
  std::vector<std::string> order;
  for (const auto& item : list().items) order.push_back(item.name());
  // The copy of Numbered comes first because its source is not an entry to stand behind. Numbered
  // itself is absent from this order, as it still holds its shortcut.
  EXPECT_EQ(order, (std::vector<std::string>{"Numbered Copy", "A", "A Copy", "Untitled", "Untitled", "C", "C Copy"}));

  // A copy of a copy appends once more.
  const auto now = list();
  std::optional<std::int64_t> again;
  write([&](Connection& conn) { again = ops::duplicateLook(conn, 1, *copyOfA, now); });
  EXPECT_EQ(lookColumn<std::string>(*again, "name"), "A Copy Copy");
}

// The edit row loses its reference to the look, while its version and formation type stay as they
// were. The reference is set with plain SQL first, so version 7 is still in place when the look is
// deleted.
TEST_F(LooksListTest, DeletingALookFreesItsPhotosWithoutRestampingThem) {
  const auto used = look("Used", 1.0, 3);
  project.sql("UPDATE projectEdits SET lookId = " + std::to_string(used));
  write([&](Connection& c) { ops::deleteLook(c, used); });
  EXPECT_EQ(editColumn("lookId"), "NULL");
  EXPECT_EQ(editColumn("editVersion"), "7");
  EXPECT_EQ(editColumn("editsFormationType"), "\"libRAW\"");
  const auto other = look("Other", 2.0, 3);
  EXPECT_EQ(lookColumn<std::int64_t>(other, "shortcut"), 3) << "the shortcut is free again";
}

TEST_F(LooksListTest, RenamingStoresTheTextExactly) {
  const auto a = look("A", 1.0);
  // An empty name is stored as an empty string and not as NULL, which would make the look unnamed.
  // Surrounding spaces are kept; trimming is up to the name field of the row.
  for (const std::string name : {"", "  spaced  "}) {
    write([&](Connection& c) { ops::renameLook(c, a, name); });
    EXPECT_EQ(lookColumn<std::string>(a, "name"), name);
  }
}

TEST_F(LooksListTest, MovingPlacesBetweenNeighboursAndClearsTheShortcut) {
  const auto first = look("First", 1.0);
  look("Last", 7.0);
  const auto numbered = look("Numbered", 0.5, 2);
  // The entries are First and Last; Numbered is left out because of its shortcut. Both moves below
  // use this one list.
  const auto items = this->items();
  // Index 0 has no neighbour before it, so the position is one less than First's: 1 - 1 = 0.
  write([&](Connection& c) { ops::moveLook(c, numbered, 0, items); });
  EXPECT_EQ(lookColumn<double>(numbered, "position"), 0.0);
  EXPECT_EQ(lookColumn<std::int64_t>(numbered, "shortcut"), std::nullopt);
  // Index 2 is past the last entry, so the position is one more than Last's: 7 + 1 = 8.
  write([&](Connection& c) { ops::moveLook(c, first, 2, items); });
  EXPECT_EQ(lookColumn<double>(first, "position"), 8.0);
}

// --- The feature

TEST_F(LooksListTest, TappingARowSetsTheOpenPhotosLookAsOneStep) {
  const auto a = look("A", 1.0);
  // Without a photo, or with a photo that has no edit row, there is nothing to write to, so a tap
  // must leave neither a change nor an undo step.
  for (auto [withPhoto, withEditRow] : {std::pair{false, false}, std::pair{true, false}}) {
    auto store = makeStore(withPhoto, withEditRow);
    send(*store, F::lookRowTapped{a});
    EXPECT_EQ(undoNames(), std::vector<std::string>{});
    EXPECT_EQ(editColumn("lookId"), "NULL");
    store->finish();
  }
  auto store = makeStore();
  send(*store, F::lookRowTapped{a});
  EXPECT_EQ(editColumn("lookId"), std::to_string(a));
  EXPECT_EQ(editColumn("editsFormationType"), "NULL");
  send(*store, F::lookRowTapped{std::nullopt});
  EXPECT_EQ(editColumn("lookId"), "NULL");
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Set Look", "Set Look"}));
  // Takes back just the second tap, which shows that the two taps were not merged into one step.
  undo();
  EXPECT_EQ(editColumn("lookId"), std::to_string(a));
  store->finish();
}

TEST_F(LooksListTest, NewAndDuplicateLooksUnfoldTheList) {
  const auto a = look("A", 1.0);
  auto store = makeStore();
  store->state().isLooksListExpanded.withLock([](bool& e) { e = false; });
  // Duplicating without a source id creates a new look, hence the undo name "Create Look".
  send(*store, F::duplicateButtonTapped{std::nullopt});
  EXPECT_TRUE(store->state().isLooksListExpanded.get());
  EXPECT_EQ(undoNames().front(), "Create Look");
  store->state().isLooksListExpanded.withLock([](bool& e) { e = false; });
  send(*store, F::duplicateButtonTapped{a});
  EXPECT_TRUE(store->state().isLooksListExpanded.get());
  EXPECT_EQ(undoNames().front(), "Duplicate Look");
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks WHERE name = 'A Copy'"), 1);
  ASSERT_EQ(store->state().looksList.get().items.size(), 3u) << "the list follows the writes";
  store->finish();
}

TEST_F(LooksListTest, AMoveTakesItsFirstIndexAndOnlyValidOnesWrite) {
  const auto a = look("A", 1.0);
  const auto b = look("B", 2.0);
  const auto c = look("C", 3.0);
  auto store = makeStore();
  // With three entries the valid source indexes are 0 to 2, so both the empty set and index 3 are
  // refused. A refused move must not unfold the list either, which is why it is folded before
  // each.
  for (const std::set<std::int64_t>& source : {std::set<std::int64_t>{}, std::set<std::int64_t>{3}}) {
    store->state().isLooksListExpanded.withLock([](bool& e) { e = false; });
    send(*store, F::move{source, 0});
    EXPECT_FALSE(store->state().isLooksListExpanded.get());
    EXPECT_EQ(undoNames(), std::vector<std::string>{});
  }
  send(*store, F::move{{0, 1}, 3});  // A to the end; B stays
  EXPECT_TRUE(store->state().isLooksListExpanded.get());
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Reorder Looks"});
  std::vector<std::int64_t> order;
  for (const auto& item : store->state().looksList.get().items) order.push_back(item.lookId);
  EXPECT_EQ(order, (std::vector<std::int64_t>{b, c, a}));

  // A failed write is reported, and still unfolds the list.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projectLooks BEGIN SELECT RAISE(ABORT, 'looks refused'); END");
  // The trigger above makes every update of projectLooks fail from here on, so the move below is
  // valid by its indexes and fails in the database.
  store->state().isLooksListExpanded.withLock([](bool& e) { e = false; });
  {
    ExpectedIssues issues("looks refused");
    send(*store, F::move{{0}, 3});
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_TRUE(store->state().isLooksListExpanded.get());
  // The aborted write has left no step; the single name is that of the first move.
  EXPECT_EQ(undoNames().size(), 1u);
  store->finish();
}

// Choosing a shortcut that another look holds swaps the two, so B gets the 1 that A gives up. When
// C, which has no shortcut to give back, is dropped on slot two, A ends up with none.
TEST_F(LooksListTest, ShortcutsSwapAndADropOnASlotPlacesTheLook) {
  const auto a = look("A", 1.0, 1);
  const auto b = look("B", 2.0, 2);
  const auto c = look("C", 3.0);
  auto store = makeStore();
  send(*store, F::setShortcutButtonTapped{a, LookShortcut::two});
  EXPECT_EQ(lookColumn<std::int64_t>(a, "shortcut"), 2);
  EXPECT_EQ(lookColumn<std::int64_t>(b, "shortcut"), 1);
  send(*store, F::setShortcutFromDrop{c, LookShortcut::two});
  EXPECT_EQ(lookColumn<std::int64_t>(c, "shortcut"), 2);
  EXPECT_EQ(lookColumn<std::int64_t>(a, "shortcut"), std::nullopt);
  send(*store, F::unsetShortcutButtonTapped{b});
  EXPECT_EQ(lookColumn<std::int64_t>(b, "shortcut"), std::nullopt);
  // A shortcut look dropped at index 1 of the list (A, B) goes between
  // them and leaves its slot.
  send(*store, F::setPositionFromDrop{c, 1});
  EXPECT_EQ(lookColumn<std::int64_t>(c, "shortcut"), std::nullopt);
  EXPECT_EQ(lookColumn<double>(c, "position"), 1.5);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Reorder Looks", "Unset Look Shortcut", "Set Look Shortcut",
                                                   "Set Look Shortcut"}));
  store->finish();
}

TEST_F(LooksListTest, DroppedDocumentsArePlainWritesAndTheLastTakesTheSlot) {
  look("A", 1.0);
  look("B", 2.0);
  auto store = makeStore();
  send(*store, F::onSubmitRename{1, "  Renamed "});
  EXPECT_EQ(lookColumn<std::string>(1, "name"), "  Renamed ");
  // Each import takes slot four from the one before, which then becomes an entry of the list.
  // After the loop Three holds the slot and the entries are Two, One, Renamed, B.
  for (const char* name : {"One", "Two", "Three"})
    send(*store, F::importLookDocumentFromDrop{document(std::string(name)), std::nullopt, LookShortcut::four});
  send(*store, F::importLookDocumentFromDrop{document(std::nullopt), 2, std::nullopt});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Rename Look"}) << "no step of their own";
  const auto now = list();
  ASSERT_EQ(now.shortcuts.size(), 1u);
  EXPECT_EQ(now.shortcuts[0].document.name, "Three");
  EXPECT_EQ(now.shortcuts[0].shortcut, LookShortcut::four);
  std::vector<std::string> names;
  for (const auto& item : now.items) names.push_back(item.name());
  // Each insert stood first; the placed one went between the second and
  // third entry.
  EXPECT_EQ(names, (std::vector<std::string>{"Two", "One", "Untitled", "  Renamed ", "B"}));

  undo();  // the rename, the step on top before the drops
  EXPECT_EQ(lookColumn<std::string>(1, "name"), "A");
  // Two original looks and four imports: undoing the rename removes none of the imports.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks"), 6);
  store->finish();
}

TEST_F(LooksListTest, ExportingTakesTheListedDocumentAndAFailedWriteIsShown) {
  // The look holds a shortcut, so the export has to find documents in the shortcut slots as well
  // as among the list's entries.
  const auto a = look("A", 1.0, 5);
  auto store = makeStore();
  send(*store, F::exportLookButtonTapped{a});
  ASSERT_TRUE(store->state().exportingLook);
  EXPECT_EQ(store->state().exportingLook->name, "A");
  send(*store, F::exportLookButtonTapped{999});
  ASSERT_TRUE(store->state().exportingLook) << "an unknown id keeps the document";
  EXPECT_EQ(store->state().exportingLook->name, "A");
  send(*store, F::lookExportIsPresented{true});
  EXPECT_TRUE(store->state().exportingLook);
  send(*store, F::lookExportResult{{URL::fileURL("/tmp/A.peloralook"), std::nullopt}});
  EXPECT_FALSE(store->state().alert) << "success is silent";
  send(*store, F::lookExportIsPresented{false});
  EXPECT_FALSE(store->state().exportingLook);
  {
    // A failure goes two ways: it is reported as an issue and it fills the alert, whose message
    // must name both the file and the reason.
    ExpectedIssues issues("could not be exported");
    send(*store, F::lookExportResult{{URL::fileURL("/readonly/A.peloralook"), "Permission denied"}});
    EXPECT_EQ(issues.matched(), 1);
  }
  ASSERT_TRUE(store->state().alert);
  EXPECT_NE(store->state().alert->message.find("/readonly/A.peloralook"), std::string::npos);
  EXPECT_NE(store->state().alert->message.find("Permission denied"), std::string::npos);
  send(*store, F::alert{PresentationAction<F::AlertAction>::dismiss()});
  EXPECT_FALSE(store->state().alert);
  store->finish();
}

TEST_F(LooksListTest, TheExpansionLivesInItsFileAndStartsOpen) {
  const auto file = supportFolder / "isLooksListExpanded.json";
  {
    auto store = makeStore();
    EXPECT_TRUE(store->state().isLooksListExpanded.get());
    send(*store, F::looksListExpandedChanged{false});
    EXPECT_FALSE(store->state().isLooksListExpanded.get());
    // The changed value reaches the file at the latest with this flush, so the file can be checked
    // once the store is gone.
    project.run([] { dependency<SharedReferencesKey>()->flush(); });
    store->finish();
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream stored(file);
  // The extra parentheses keep the line from being parsed as a function declaration.
  std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "false");
}

}  // namespace
}  // namespace pelora
