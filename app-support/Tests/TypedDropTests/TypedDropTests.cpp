/*
 * Tests how drag data becomes typed values and how widget drag events reach a drop delegate. The
 * first half decodes bytes held by item providers and checks which failures raise an issue and
 * which stay silent. Values of a drop arrive through a callback queued on the main queue, so those
 * tests must run that queue by hand before they look at the result. The second half sends
 * synthetic Qt drag events to a widget and compares the calls a recording delegate logged with the
 * acceptance Qt was told.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

#include "Clocks/Scheduler.h"
#include "TypedDrop/DropTarget.h"
#include "TypedDrop/TypedDrop.h"

namespace pelora {
namespace {

// argc and argv are static because QApplication refers to them for its whole life. The platform
// variable has to be set before the construction that reads it.
QApplication& application() {
  static int argc = 1;
  static char name[] = "TypedDropTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the work queued so far on the main queue. The MainQueueKey dependency must be a
// TestScheduler, as the cast gives null for any other scheduler.
void runMainQueue() { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); }

// Decoded from JSON by the drop tests. The default values do not make a field optional there:
// {"id":1} without text fails to decode.
struct Note {
  int id = 0;
  std::string text;
  PELORA_RECORD(Note, id, text)
};

const UTType kNoteType("com.example.note");

// The bytes are not checked here, so a test can offer invalid text under the file URL type.
DropItemProvider fileItem(std::string bytes) {
  return DropItemProvider::holding({{UTType::fileURL(), std::move(bytes)}});
}

TEST(TypedDropTests, URLsDecodeFromTrimmedTextAndFileURLDataMustNameAFile) {
  // The expected text comes from decoding the same URL without whitespace, so the first two cases
  // test the trimming and not how URL writes its text.
  const auto bare = DropDecoding<URL>::decode("file:///a/b.jpg", UTType::fileURL());
  struct Case {
    std::string bytes;
    const UTType* type;
    std::optional<std::string> expected;  // absent: InvalidURLData
  };
  const std::vector<Case> cases = {
      {" file:///a/b.jpg\r\n", &UTType::fileURL(), bare.absoluteString()},
      {"\tfile:///a/b.jpg ", &UTType::fileURL(), bare.absoluteString()},
      {"http://x/y", &UTType::fileURL(), std::nullopt},
      {"b.jpg", &UTType::fileURL(), std::nullopt},
      {"file:///a/\xFF.jpg", &UTType::fileURL(), std::nullopt},
      {"  \r\n", &UTType::fileURL(), std::nullopt},
      {"http://x/y\n", &UTType::url(), "http://x/y"},
      {"b.jpg", &UTType::url(), "b.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes + " as " + c.type->identifier());
    if (c.expected) {
      EXPECT_EQ(DropDecoding<URL>::decode(c.bytes, *c.type).absoluteString(), *c.expected);
    } else {
      EXPECT_THROW(DropDecoding<URL>::decode(c.bytes, *c.type), InvalidURLData);
    }
  }
}

TEST(TypedDropTests, AnItemThatFailsIsSkippedWithAnIssueNamingTheValueAndContentTypes) {
  {
    // Each block has its own ExpectedIssues, so its count covers the loads of that block: here
    // two, one for a URL that names no file and one for bytes that are not UTF-8.
    ExpectedIssues issues("Failed to decode URL from data of type: public.file-url");
    EXPECT_EQ(loadValue<URL>(fileItem("http://x/y"), UTType::fileURL()), std::nullopt);
    EXPECT_EQ(loadValue<URL>(fileItem("file:///\xC0"), UTType::fileURL()), std::nullopt);
    EXPECT_EQ(issues.matched(), 2);
  }
  {
    ExpectedIssues issues("Failed to decode Note from data of type: com.example.note");
    EXPECT_EQ(loadValue<Note>(DropItemProvider::holding({{kNoteType, "{\"id\":1}"}}), kNoteType), std::nullopt);
    EXPECT_EQ(issues.matched(), 1);
  }
  {
    ExpectedIssues issues("No data of type: public.file-url from loadDataRepresentation (gone)");
    // The provider declares the type but answers with an exception, whose text then appears in
    // parentheses in the issue.
    DropItemProvider failing({UTType::fileURL()}, [](const UTType&) {
      return DropData{std::nullopt, std::make_exception_ptr(std::runtime_error("gone"))};
    });
    EXPECT_EQ(loadValue<URL>(failing, UTType::fileURL()), std::nullopt);
    EXPECT_EQ(issues.matched(), 1);
  }
  // Nothing given and no error: nothing, silently; an item of another type is not asked.
  int asked = 0;
  // Counts the requests that reach the loader. The load for kNoteType returns nothing without
  // calling it, because the provider does not declare that type, so the count stays at 1.
  DropItemProvider empty({UTType::fileURL()}, [&](const UTType&) {
    ++asked;
    return DropData{};
  });
  EXPECT_EQ(loadValue<URL>(empty, UTType::fileURL()), std::nullopt);
  EXPECT_EQ(loadValue<URL>(empty, kNoteType), std::nullopt);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(loadValue<Note>(DropItemProvider::holding({{kNoteType, R"({"id":2,"text":"x"})"}}), kNoteType),
            (Note{2, "x"}));
}

TEST(TypedDropTests, ADropDeliversTheDecodedValuesInOrderOnTheMainQueueAfterAnswering) {
  // Of the four items, the second fails to decode and the last has another type. The first and
  // third arrive in their order, and just the second raises an issue.
  DropInfo info({fileItem("file:///a.jpg"), fileItem("http://x/y"), fileItem("file:///c.jpg"),
                 DropItemProvider::holding({{kNoteType, "{}"}})});
  std::vector<std::vector<URL>> received;
  ExpectedIssues issues("Failed to decode URL");
  // The return value says that the drop was taken; the callback waits on the queue and then gets
  // all values in one call.
  EXPECT_TRUE(loadValues<URL>(info, UTType::fileURL(), [&](std::vector<URL> urls) { received.push_back(urls); }));
  EXPECT_TRUE(received.empty());  // the answer comes first
  runMainQueue();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (std::vector<URL>{URL::fileURL("/a.jpg"), URL::fileURL("/c.jpg")}));
  EXPECT_EQ(issues.matched(), 1);
}

TEST(TypedDropTests, ADropWithNoDecodableItemAnswersByItsItemsAndNeverCallsBack) {
  int calls = 0;
  auto perform = [&](std::vector<URL>) { ++calls; };
  // No item has the requested type, so the answer is no and nothing is queued.
  DropInfo none({DropItemProvider::holding({{kNoteType, "{}"}})});
  EXPECT_FALSE(loadValues<URL>(none, UTType::fileURL(), perform));
  // Both items have the type and neither decodes. The answer is still yes, because it is given by
  // type, but without a value there is no callback.
  DropInfo failing({fileItem("http://x/y"), fileItem("\xFF")});
  ExpectedIssues issues("Failed to decode URL");
  EXPECT_TRUE(loadValues<URL>(failing, UTType::fileURL(), perform));
  // Run before counting the calls, since a callback wrongly queued would otherwise go unnoticed.
  runMainQueue();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(issues.matched(), 2);
}

TEST(TypedDropTests, DragDataSplitsIntoOneItemPerURILineAndOneForTheOtherTypes) {
  QMimeData data;
  data.setData("text/uri-list", "file:///a/one.jpg\r\n# a comment\r\nhttps://example.com/page\r\n\r\nFILE:///b\r\n");
  data.setData("application/x-co.sorvanel.pelora.draggedProjectItems", "{}");
  data.setData("application/x-unknown-to-us", "zzz");
  DropInfo info = DropInfo::fromMimeData(data);
  ASSERT_EQ(info.items().size(), 4u);
  EXPECT_EQ(info.itemProviders({UTType::fileURL()}).size(), 2u);
  EXPECT_EQ(info.itemProviders({UTType::url()}).size(), 3u);
  EXPECT_TRUE(info.hasItemsConforming({UTType("co.sorvanel.pelora.draggedProjectItems")}));
  EXPECT_FALSE(info.hasItemsConforming({kNoteType}));
  // Index 1 is the second URI line, which shows that the items keep the order of the list.
  EXPECT_EQ(loadValues<URL>(info.itemProviders({UTType::url()}), UTType::url()).at(1).absoluteString(),
            "https://example.com/page");
}

// Records what a drop target is asked, answering as configured.
struct RecordingDelegate : TypedDropDelegate {
  RecordingDelegate(std::string name, std::vector<std::string>* log, std::vector<UTType> types, bool validates,
                    bool performs, std::optional<DropProposal> proposal = std::nullopt)
      : name(std::move(name)), log(log), types(std::move(types)), validates(validates), performs(performs),
        proposal(proposal) {}
  std::vector<UTType> contentTypes() const override { return types; }
  // The comma operator logs the call first and then returns the configured answer.
  bool validateDrop(const DropInfo&) override { return record("validate"), validates; }
  void dropEntered(const DropInfo&) override { record("entered"); }
  std::optional<DropProposal> dropUpdated(const DropInfo&) override { return record("updated"), proposal; }
  void dropExited(const DropInfo&) override { record("exited"); }
  bool performDrop(const DropInfo&) override { return record("perform"), performs; }
  void record(const std::string& what) { log->push_back(name + " " + what); }

  std::string name;
  // Not owned: the log must outlive the delegate. Several delegates may write to one log, which
  // then shows the order of calls between them.
  std::vector<std::string>* log;
  std::vector<UTType> types;
  bool validates, performs;
  std::optional<DropProposal> proposal;
};

TEST(TypedDropTests, CombinedDelegatesStopValidatingAtTheFirstYesButAllPerform) {
  std::vector<std::string> log;
  // The delegates differ on purpose: a performs nothing and proposes nothing, b does both. The
  // combined answers must therefore come from b, while a's yes to validation keeps b from being
  // asked.
  DropDelegates both({std::make_shared<RecordingDelegate>("a", &log, std::vector{UTType::fileURL(), kNoteType}, true,
                                                          false),
                      std::make_shared<RecordingDelegate>("b", &log, std::vector{kNoteType}, true, true,
                                                          DropProposal{DropOperation::move})});
  DropInfo info;
  // The note type, declared by both, is listed once.
  EXPECT_EQ(both.contentTypes(), (std::vector{UTType::fileURL(), kNoteType}));
  EXPECT_TRUE(both.validateDrop(info));
  both.dropEntered(info);
  EXPECT_EQ(both.dropUpdated(info), DropProposal{DropOperation::move});
  EXPECT_TRUE(both.performDrop(info));
  both.dropExited(info);
  EXPECT_EQ(log, (std::vector<std::string>{"a validate", "a entered", "b entered", "a updated", "b updated",
                                           "a perform", "b perform", "a exited", "b exited"}));

  // With no yes to stop at, both delegates are asked to validate, and the combined answers are no
  // and no proposal.
  log.clear();
  DropDelegates neither({std::make_shared<RecordingDelegate>("a", &log, std::vector{kNoteType}, false, false),
                         std::make_shared<RecordingDelegate>("b", &log, std::vector{kNoteType}, false, false)});
  EXPECT_FALSE(neither.validateDrop(info));
  EXPECT_FALSE(neither.performDrop(info));
  EXPECT_EQ(neither.dropUpdated(info), std::nullopt);
  EXPECT_EQ(log, (std::vector<std::string>{"a validate", "b validate", "a perform", "b perform", "a updated",
                                           "b updated"}));
}

// Sends a whole drag over `widget`: enter, move, then a drop or a leave.
struct DragResult {
  // The defaults describe a refused drag, so a step that is not sent counts as not accepted.
  bool enterAccepted = false;
  bool moveAccepted = false;
  Qt::DropAction moveAction = Qt::IgnoreAction;
  bool dropAccepted = false;
};
// Sends each step whatever became of the one before, so a refused enter is still followed by a
// move and a drop. That lets the tests check that the target itself ignores them. sendEvent
// delivers at once, so the events can live on the stack and their acceptance can be read right
// after.
DragResult drag(QWidget& widget, const QMimeData& data, bool dropIt) {
  DragResult result;
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &enter);
  result.enterAccepted = enter.isAccepted();
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &move);
  result.moveAccepted = move.isAccepted();
  result.moveAction = move.dropAction();
  if (dropIt) {
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &drop);
    result.dropAccepted = drop.isAccepted();
  } else {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&widget, &leave);
  }
  return result;
}

TEST(TypedDropTests, AWidgetTargetTurnsDragEventsIntoTheDelegatesOperations) {
  // Qt needs a QApplication before the first QWidget is constructed.
  application();
  QMimeData files;
  files.setUrls({QUrl("file:///a.jpg")});
  QMimeData notes;
  notes.setData("text/plain", "note");

  struct Case {
    const char* name;
    bool validates, performs;
    std::optional<DropProposal> proposal;
    const QMimeData* data;
    bool dropIt;
    std::vector<std::string> expectedLog;
    DragResult expected;
  };
  // A refusal by validateDrop ends the conversation: the log holds that one call although a move
  // and a drop follow. Without a matching type the delegate is not asked at all. A forbidden
  // proposal leaves the enter accepted and refuses just the move. No proposal means copy.
  const std::vector<Case> cases = {
      {"dropped", true, true, std::nullopt, &files, true,
       {"t validate", "t entered", "t updated", "t perform"}, {true, true, Qt::CopyAction, true}},
      {"left", true, true, DropProposal{DropOperation::move}, &files, false,
       {"t validate", "t entered", "t updated", "t exited"}, {true, true, Qt::MoveAction, false}},
      {"forbidden while hovering", true, true, DropProposal{DropOperation::forbidden}, &files, false,
       {"t validate", "t entered", "t updated", "t exited"}, {true, false, Qt::CopyAction, false}},
      {"refused", false, true, std::nullopt, &files, true, {"t validate"}, {false, false, Qt::CopyAction, false}},
      {"not performed", true, false, std::nullopt, &files, true,
       {"t validate", "t entered", "t updated", "t perform"}, {true, true, Qt::CopyAction, false}},
      {"without the type", true, true, std::nullopt, &notes, true, {}, {false, false, Qt::CopyAction, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the widget and therefore destroyed after it, because the delegate given to
    // the widget points at this log.
    std::vector<std::string> log;
    QWidget widget;
    onTypedDrop(&widget, std::make_shared<RecordingDelegate>("t", &log, std::vector{UTType::fileURL()}, c.validates,
                                                             c.performs, c.proposal));
    EXPECT_TRUE(widget.acceptDrops());
    const auto result = drag(widget, *c.data, c.dropIt);
    EXPECT_EQ(log, c.expectedLog);
    EXPECT_EQ(result.enterAccepted, c.expected.enterAccepted);
    EXPECT_EQ(result.moveAccepted, c.expected.moveAccepted);
    // The action is compared for accepted moves alone; in the refused cases the expected action is
    // a filler.
    if (result.moveAccepted) EXPECT_EQ(result.moveAction, c.expected.moveAction);
    EXPECT_EQ(result.dropAccepted, c.expected.dropAccepted);
  }
}

TEST(TypedDropTests, TheDelegateSeesWhereThePointerIsAndWhetherTheDragIsItsOwn) {
  application();
  struct Where final : TypedDropDelegate {
    std::vector<DropInfo::Location> seen;
    // Starts as true, so the false expected at the end can only come from dropUpdated having run.
    bool fromHere = true;
    std::vector<UTType> contentTypes() const override { return {UTType::fileURL()}; }
    std::optional<DropProposal> dropUpdated(const DropInfo& info) override {
      seen.push_back(info.location());
      fromHere = info.isFromThisApplication();
      return std::nullopt;
    }
    bool performDrop(const DropInfo& info) override {
      seen.push_back(info.location());
      return true;
    }
  };
  auto where = std::make_shared<Where>();
  QWidget widget;
  onTypedDrop(&widget, where);
  QMimeData files;
  files.setUrls({QUrl("file:///a.jpg")});
  EXPECT_TRUE(drag(widget, files, true).dropAccepted);
  // One position from the move and one from the drop; both are the point that drag() uses.
  EXPECT_EQ(where->seen, (std::vector<DropInfo::Location>{{5, 5}, {5, 5}}));
  EXPECT_FALSE(where->fromHere) << "a drag Qt knows no source of comes from elsewhere";
}

}  // namespace
}  // namespace pelora
