/*
 * Drives the drop targets for photos and files along two routes: through widgets that receive Qt
 * drag events, and by direct calls on the rules objects. The messages end up in a recording store
 * or in a plain vector and are compared in order. Whether a drag counts as coming from the same
 * project depends on the value in `draggedProjectItems()`, so the tests that depend on it set it
 * before dragging. Dropped contents arrive through the main queue, so they are checked after
 * `runMainQueue()`. The remaining tests cover the JSON forms, the announced drop action, the
 * drag's origin and reading file URLs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "Clocks/Scheduler.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "TypedDrop/DropTarget.h"

namespace pelora {
namespace {

// Tests that create widgets call this first. QApplication keeps references to `argc` and `argv`,
// so both are static, and the platform variable must be set before the constructor reads it. A
// platform already chosen in the environment is kept.
QApplication& application() {
  static int argc = 1;
  static char name[] = "ProjectDragAndDropTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the work waiting on the main queue. Needs a TestScheduler as the main queue dependency,
// since nothing queued there runs until it is told to.
void runMainQueue() { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); }

const UUID kProject = *UUID::fromString("0A1B2C3D-0000-4000-8000-00000000000A");
const UUID kOther = *UUID::fromString("0A1B2C3D-0000-4000-8000-00000000000B");

// A feature that records the messages of its drop targets.
struct Targets {
  struct State {
    std::vector<ProjectItemsDropAction> photos;
    std::vector<URLsDropAction> files;
    std::vector<std::pair<int, URLsDropAction>> rows;
    bool operator==(const State&) const = default;
  };
  // The wrappers tell the targets apart: `files` and `row` carry the same message type, so the
  // wrapper alone shows which target sent it.
  struct photos {
    ProjectItemsDropAction message;
    static constexpr std::string_view caseName = "photos";
    bool operator==(const photos&) const = default;
  };
  struct files {
    URLsDropAction message;
    static constexpr std::string_view caseName = "files";
    bool operator==(const files&) const = default;
  };
  struct row {
    int id = 0;
    URLsDropAction message;
    static constexpr std::string_view caseName = "row";
    bool operator==(const row&) const = default;
  };
  using Action = std::variant<photos, files, row>;
  // An action holds one alternative, so one of the three lists grows per call. No effect is
  // returned, which makes the state a complete record in order of arrival.
  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* a = std::get_if<photos>(&action)) state.photos.push_back(a->message);
    if (const auto* a = std::get_if<files>(&action)) state.files.push_back(a->message);
    if (const auto* a = std::get_if<row>(&action)) state.rows.emplace_back(a->id, a->message);
    return Effect<Action>::none();
  }
};

// The delegate gets a view of the store, the project the target belongs to (nullopt for a target
// without one) and a function that wraps each message into the store's action.
std::shared_ptr<TypedDropDelegate> photoTarget(Store<Targets>& store, std::optional<UUID> project) {
  return std::make_shared<ProjectItemsDropDelegate<Targets::State, Targets::Action>>(
      store.view(), project, [](ProjectItemsDropAction m) { return Targets::Action{Targets::photos{std::move(m)}}; });
}
std::shared_ptr<TypedDropDelegate> fileTarget(Store<Targets>& store, std::optional<UUID> project) {
  return std::make_shared<FileURLDropDelegate<Targets::State, Targets::Action>>(
      store.view(), project, [](URLsDropAction m) { return Targets::Action{Targets::files{std::move(m)}}; });
}

// Drags `data` over `widget` and drops it; answers whether the enter and
// the drop were accepted.
std::pair<bool, bool> dragAndDrop(QWidget& widget, const QMimeData& data) {
  // `sendEvent` delivers synchronously, so acceptance can be read right after. The drop is sent
  // even when the enter was refused, so the two answers are independent. No leave event follows: a
  // closing `isTargeted(false)` comes from the drop itself.
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &enter);
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

const auto targeted = [](bool on) { return ProjectItemsDropAction::isTargeted(on); };
const auto filesTargeted = [](bool on) { return URLsDropAction::isTargeted(on); };

TEST(ProjectDragAndDropTests, WidgetTargetsTakePhotosOnlyFromTheirProjectAndFilesFromElsewhere) {
  application();
  const DraggedProjectItems ours{kProject, {3, 1}};
  const DraggedProjectItems theirs{kOther, {7}};
  const URL file = URL::fileURL("/photos/a.jpg");
  auto outsideFiles = std::make_unique<QMimeData>();
  outsideFiles->setUrls({QUrl("file:///photos/b.jpg")});

  struct Case {
    const char* name;
    std::optional<DraggedProjectItems> recorded;  // the shared value during the drag
    // Shared rather than unique, because a vector copies its elements out of a braced list.
    std::shared_ptr<QMimeData> data;
    std::optional<UUID> project;
    // Each pair is the answer to the enter, then the answer to the drop.
    std::pair<bool, bool> photosAccepted, filesAccepted;
    std::vector<ProjectItemsDropAction> photoMessages;
    std::vector<URLsDropAction> fileMessages;
  };
  // The photo target accepts when the recorded project equals its own; the file target refuses
  // that same drag although it carries a file URL. With a photo payload but nothing recorded, both
  // refuse, while plain outside files need neither a record nor a project. In the last case the
  // record lets the drag in, so enter and drop are accepted, but the payload names the other
  // project and no drop message follows.
  const std::vector<Case> cases = {
      {"same project", ours, makePhotoDragMimeData(ours, {file}), kProject, {true, true}, {false, false},
       {targeted(true), targeted(false), ProjectItemsDropAction::drop({ours})}, {}},
      {"other project", theirs, makePhotoDragMimeData(theirs, {file}), kProject, {false, false}, {true, true},
       {}, {filesTargeted(true), filesTargeted(false), URLsDropAction::drop({file})}},
      {"nothing recorded", std::nullopt, makePhotoDragMimeData(ours, {file}), kProject, {false, false},
       {false, false}, {}, {}},
      {"no project, photos", ours, makePhotoDragMimeData(ours, {file}), std::nullopt, {false, false},
       {false, false}, {}, {}},
      {"no project, outside files", std::nullopt, std::move(outsideFiles), std::nullopt, {false, false},
       {true, true}, {},
       {filesTargeted(true), filesTargeted(false), URLsDropAction::drop({URL::fileURL("/photos/b.jpg")})}},
      {"recorded as ours, carrying another project's payload", ours, makePhotoDragMimeData(theirs, {file}), kProject,
       {true, true}, {false, false}, {targeted(true), targeted(false)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    draggedProjectItems().set(c.recorded);
    // A new store for each case keeps messages from carrying over. It is declared before the
    // widgets so that it outlives them and the delegates that hold its view.
    Store<Targets> store(Targets::State{});
    QWidget photos, files;
    onTypedDrop(&photos, photoTarget(store, c.project));
    onTypedDrop(&files, fileTarget(store, c.project));
    EXPECT_EQ(dragAndDrop(photos, *c.data), c.photosAccepted);
    EXPECT_EQ(dragAndDrop(files, *c.data), c.filesAccepted);
    // Both drops are made before the queue runs; the dropped contents are delivered here.
    runMainQueue();
    EXPECT_EQ(store.state().photos, c.photoMessages);
    EXPECT_EQ(store.state().files, c.fileMessages);
  }
}

// Calls the rules without a preceding enter, so `performDrop` has to check the drag by itself.
TEST(ProjectDragAndDropTests, PerformingAsksTheRulesOnceMoreAndTellsTheTargetItIsLeft) {
  draggedProjectItems().set(DraggedProjectItems{kProject, {1}});
  auto data = makePhotoDragMimeData(DraggedProjectItems{kProject, {1}}, {URL::fileURL("/a.jpg")});
  const DropInfo info = DropInfo::fromMimeData(*data);

  std::vector<ProjectItemsDropAction> photoMessages;
  ProjectItemsDropRules withoutProject(std::nullopt, [&](auto m) { photoMessages.push_back(m); });
  EXPECT_FALSE(withoutProject.performDrop(info));
  // A refused photo drop still sends `isTargeted(false)`, and does so at once, without the main
  // queue.
  EXPECT_EQ(photoMessages, std::vector{targeted(false)});

  std::vector<URLsDropAction> fileMessages;
  FileURLDropRules sameProjectFiles(kProject, [&](auto m) { fileMessages.push_back(m); });
  EXPECT_FALSE(sameProjectFiles.performDrop(info));
  sameProjectFiles.dropEntered(info);
  runMainQueue();
  // The file rules differ: a refused drop sends nothing, and neither does a refused enter. Running
  // the queue first shows that nothing was left pending.
  EXPECT_TRUE(fileMessages.empty());
  // Leaving sends false even though this drag was never let in.
  sameProjectFiles.dropExited(info);
  EXPECT_EQ(fileMessages, std::vector{filesTargeted(false)});
}

TEST(ProjectDragAndDropTests, EveryPayloadOfTheProjectIsDeliveredUnmergedAndUndecodableOnesAreLeftOut) {
  draggedProjectItems().set(DraggedProjectItems{kProject, {1, 2}});
  const std::string ours = encodeJSON(DraggedProjectItems{kProject, {1, 2}});
  const std::string theirs = encodeJSON(DraggedProjectItems{kOther, {9}});
  const auto item = [](std::string json) { return DropItemProvider::holding({{draggedProjectItemsType(), json}}); };
  // Four providers in one drop: two identical payloads of this project, one of another project and
  // one that cannot be decoded.
  DropInfo info({item(ours), item(theirs), item("{\"projectUUID\":\"x\"}"), item(ours)});
  std::vector<ProjectItemsDropAction> messages;
  ProjectItemsDropRules rules(kProject, [&](auto m) { messages.push_back(m); });
  // Must exist before the drop, so that the decoding failure counts as expected; it is matched
  // once, for the third provider.
  ExpectedIssues issues("Failed to decode DraggedProjectItems from data of type: co.sorvanel.pelora.draggedProjectItems");
  EXPECT_TRUE(rules.performDrop(info));
  EXPECT_EQ(messages, std::vector{targeted(false)});
  runMainQueue();
  const DraggedProjectItems payload{kProject, {1, 2}};
  // The foreign and the undecodable payloads are gone, and the two equal ones stay separate
  // instead of being merged into one.
  EXPECT_EQ(messages, (std::vector{targeted(false), ProjectItemsDropAction::drop({payload, payload})}));
  EXPECT_EQ(issues.matched(), 1);
}

TEST(ProjectDragAndDropTests, IdentifiedTargetsSendTheirIdWithEachMessage) {
  application();
  Store<Targets> store(Targets::State{});
  QWidget widget;
  onTypedDrop(&widget, std::make_shared<FileURLIdentifiedDropDelegate<Targets::State, Targets::Action, int>>(
                           store.view(), 42, kProject,
                           [](int id, URLsDropAction m) { return Targets::Action{Targets::row{id, std::move(m)}}; }));
  QMimeData data;
  // The remote URL does not make the target refuse the drag. It is left out of the message, and
  // the two file URLs keep their order.
  data.setUrls({QUrl("file:///x/1.jpg"), QUrl("https://example.com/2.jpg"), QUrl("file:///x/3.jpg")});
  EXPECT_EQ(dragAndDrop(widget, data), std::make_pair(true, true));
  runMainQueue();
  using Row = std::pair<int, URLsDropAction>;
  EXPECT_EQ(store.state().rows,
            (std::vector<Row>{{42, filesTargeted(true)},
                              {42, filesTargeted(false)},
                              {42, URLsDropAction::drop({URL::fileURL("/x/1.jpg"), URL::fileURL("/x/3.jpg")})}}));
}

TEST(ProjectDragAndDropTests, ThePayloadIsWrittenInItsExactJSONFormAndReadInEitherCase) {
  const DraggedProjectItems payload{*UUID::fromString("6ba7b810-9dad-41d1-80b4-00c04fd430c8"), {3, 1}};
  // The UUID is written in upper case although it was given in lower case, and the ids keep their
  // order: 3, 1 is not sorted.
  EXPECT_EQ(encodeJSON(payload), R"({"projectUUID":"6BA7B810-9DAD-41D1-80B4-00C04FD430C8","projectItemIds":[3,1]})");
  EXPECT_EQ(decodeJSON<DraggedProjectItems>(
                R"({"projectItemIds":[3,1],"projectUUID":"6ba7b810-9dad-41d1-80b4-00c04fd430c8"})"),
            payload);
  // A missing key, a number as UUID and a string as id each throw; nothing is defaulted or
  // converted.
  for (const char* bad : {R"({"projectUUID":"6ba7b810-9dad-41d1-80b4-00c04fd430c8"})",
                          R"({"projectUUID":7,"projectItemIds":[]})",
                          R"({"projectUUID":"6ba7b810-9dad-41d1-80b4-00c04fd430c8","projectItemIds":["3"]})"})
    EXPECT_THROW(decodeJSON<DraggedProjectItems>(bad), DecodingError) << bad;
  // Without file URLs the data carries the payload alone, so a reader of URLs finds none.
  auto data = makePhotoDragMimeData(payload, {});
  EXPECT_EQ(data->data("application/x-co.sorvanel.pelora.draggedProjectItems").toStdString(), encodeJSON(payload));
  EXPECT_FALSE(data->hasUrls());
}

TEST(ProjectDragAndDropTests, DropActionsUseOneCaseKeyInJSON) {
  // Each value is an object with one key naming the case, and its argument sits under `_0`.
  // Nesting repeats this: `addToGroup(7)` becomes `{"addToGroup":{"_0":7}}`, which then becomes
  // the `_0` of `projectItems`. A case without an argument has an empty object.
  const std::vector<std::pair<TargetedDropAction, std::string>> forms = {
      {TargetedDropAction::projectItems(ProjectItemDropAction::setToStarred()), R"({"projectItems":{"_0":{"setToStarred":{}}}})"},
      {TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(7)), R"({"projectItems":{"_0":{"addToGroup":{"_0":7}}}})"},
      {TargetedDropAction::urls(URLDropAction::importToProject()), R"({"urls":{"_0":{"importToProject":{}}}})"},
      {TargetedDropAction::urls(URLDropAction::importToGroup(-2)), R"({"urls":{"_0":{"importToGroup":{"_0":-2}}}})"},
  };
  for (const auto& [action, json] : forms) {
    EXPECT_EQ(encodeJSON(action), json);
    EXPECT_EQ(decodeJSON<TargetedDropAction>(json), action);
  }
  // Unknown keys are not counted, so `x` beside one known key does no harm.
  EXPECT_EQ(decodeJSON<ProjectItemDropAction>(R"({"addToGroup":{"_0":7},"x":1})"), ProjectItemDropAction::addToGroup(7));
  // Known keys number zero, zero and two here, and anything but one is an error. The exception is
  // caught by hand because its kind and text are checked too.
  for (const char* bad : {"{}", R"({"x":{}})", R"({"addToGroup":{"_0":7},"setToStarred":{}})"}) {
    try {
      decodeJSON<ProjectItemDropAction>(bad);
      ADD_FAILURE() << bad << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << bad;
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos)
          << error.what();
    }
  }
  // One known key is not enough: its argument must be present and of the right type.
  EXPECT_THROW(decodeJSON<ProjectItemDropAction>(R"({"addToGroup":{}})"), DecodingError);
  EXPECT_THROW(decodeJSON<URLDropAction>(R"({"importToGroup":{"_0":"7"}})"), DecodingError);
  EXPECT_NE(ProjectItemDropAction::addToGroup(7), ProjectItemDropAction::addToGroup(8));
  EXPECT_NE(TargetedDropAction::projectItems(ProjectItemDropAction::addToNewGroup()),
            TargetedDropAction::urls(URLDropAction::importToNewGroup()));
  EXPECT_NE(std::hash<TargetedDropAction>()(TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(7))),
            std::hash<TargetedDropAction>()(TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(8))));
}

TEST(ProjectDragAndDropTests, LeavingAnyTargetClearsTheWindowsAnnouncement) {
  Shared<std::optional<TargetedDropAction>> announced(std::nullopt);
  const auto intoGroup = TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(4));
  const auto importing = TargetedDropAction::urls(URLDropAction::importToProject());
  updateTargetedDropAction(announced, true, intoGroup);
  EXPECT_EQ(announced.get(), intoGroup);
  updateTargetedDropAction(announced, true, importing);
  EXPECT_EQ(announced.get(), importing);
  // False clears whatever is announced without comparing: `importing` is showing, `intoGroup` is
  // passed, and the result is still empty.
  updateTargetedDropAction(announced, false, intoGroup);  // a late exit from the first target
  EXPECT_EQ(announced.get(), std::nullopt);
}

TEST(ProjectDragAndDropTests, TheDragOriginComparesTheRecordedProjectWithTheTargets) {
  // Expects that no drag is recorded when the test starts.
  EXPECT_EQ(currentProjectDragOrigin(kProject), std::nullopt);
  draggedProjectItems().set(DraggedProjectItems{kProject, {1}});
  EXPECT_EQ(currentProjectDragOrigin(kProject), ProjectDragOrigin::sameProject);
  EXPECT_EQ(currentProjectDragOrigin(kOther), ProjectDragOrigin::otherProject);
  // A target without a project gives nullopt even while a drag is recorded, the same answer as for
  // no drag at all.
  EXPECT_EQ(currentProjectDragOrigin(std::nullopt), std::nullopt);
}

TEST(ProjectDragAndDropTests, FileURLsAreReadFromDragDataOrTheClipboardInOrder) {
  QMimeData three;
  three.setUrls({QUrl("file:///a/1.jpg"), QUrl("file:///b/2%20x.jpg"), QUrl("file:///c/3.jpg")});
  EXPECT_TRUE(canReadFileURLs(three));
  // Percent escapes are decoded, so `2%20x.jpg` is read as `2 x.jpg`.
  EXPECT_EQ(readFileURLs(three), (std::vector<URL>{URL::fileURL("/a/1.jpg"), URL::fileURL("/b/2 x.jpg"),
                                                   URL::fileURL("/c/3.jpg")}));
  QMimeData remote;
  remote.setUrls({QUrl("https://example.com/1.jpg"), QUrl("file:///a/1.jpg")});
  EXPECT_EQ(readFileURLs(remote), std::vector<URL>{URL::fileURL("/a/1.jpg")});
  QMimeData empty;
  EXPECT_FALSE(canReadFileURLs(empty));
  EXPECT_TRUE(readFileURLs(empty).empty());
  QMimeData text;
  // Text that merely looks like a file URL does not count, since Qt stores it as plain text and
  // not as a URL list.
  text.setText("file:///a/1.jpg");
  EXPECT_FALSE(canReadFileURLs(text));
}

}  // namespace
}  // namespace pelora
