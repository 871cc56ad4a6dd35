// The edit list column, the image stack views and the look row, offscreen:
// the header's button and menus, the look row's controls and sub-rows, and
// the drop handling of the stack's list, over real row widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "DetailEditorFeature/EditList/ImageStackViews.h"
#include "DetailEditorFeature/EditList/LookLayerViews.h"
#include "DetailEditorFeature/EditList/RowLayerViews.h"
#include "DetailEditorFeature/EditListView.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "LayerEditorsTesting.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using List = EditListFeature;
using Stack = ImageStackFeature;

UUID id(int n) { return UUID::fromInteger(static_cast<std::uint64_t>(n)); }
IntermediateNode node(int n, const std::string& name) { return IntermediateNode(id(n), name, Sharpen::defaultValue(), true); }

// Keeps what F was sent and lets F reduce it, but for the actions that
// would write (these views have no project database behind them).
template <class F>
struct Recording {
  using State = typename F::State;
  using Action = typename F::Action;
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (const auto* stack = std::get_if<List::imageStack>(&action))
      if (std::holds_alternative<Stack::move>(stack->action) ||
          std::holds_alternative<Stack::resetButtonTapped>(stack->action))
        return Effect<Action>::none();
    return F{}.reduce(state, action);
  }
};

std::vector<std::string> entries(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) out.push_back(action->text().toStdString());
  return out;
}

template <class W>
std::vector<W*> all(QWidget* root) {
  std::vector<W*> out;
  for (QObject* child : root->findChildren<QObject*>())
    if (auto* w = dynamic_cast<W*>(child)) out.push_back(w);
  return out;
}

// A RAW photo on look 4 ("Film": a LUT formation and two nodes) with one
// own node after it.
ResolvedPhoto lookedPhoto() {
  ResolvedPhoto photo = testing::photoWith(1, PipelineInputType::usingCIRAW());
  photo.formationComponent.reset();
  photo.referencedLookComponent =
      ReferencedLookComponent{LookReference::fromInt(4), PipelineFormationType::usingLUT(), EditFormations::defaultValue(),
                              IntermediateGraph({node(7, "Grain"), node(8, "Halation")})};
  photo.referencedLookName = "Film";
  return photo;
}

struct Column {
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
  Recording<List> recording;
  std::unique_ptr<Store<Recording<List>>> store;

  explicit Column(std::optional<ResolvedPhoto> photo) {
    item.set(std::move(photo));
    store = std::make_unique<Store<Recording<List>>>(List::State(1, item.reader()), recording);
  }
  EditListView::Store view() const { return store->view(); }
  ImageStackStore stack() const { return store->view().scope(&List::State::imageStack, &List::imageStack::action); }
};

TEST(EditListViews, TheHeaderButtonFollowsTheCollapsibleRowsOnly) {
  testing::application();
  editListLayers().withLock([](LayerStates& s) {
    s = LayerStates{};
    s.setExpanded(true, EditLayer::ID::look(4));
  });
  Column column(lookedPhoto());
  EditListView view(column.view());
  view.resize(320, 900);
  // Everything collapsible is closed; the open look does not count.
  EXPECT_FALSE(view.showsCompress());
  EXPECT_TRUE(view.expansionButton()->isEnabled());
  std::unique_ptr<QMenu> menu(view.makeHeaderMenu());
  EXPECT_EQ(entries(*menu), std::vector<std::string>{"Reset"});
  ASSERT_NE(view.inputRow(), nullptr);

  column.store->send(List::imageStack{Stack::graphLayers{
      {EditLayer::ID::node(testing::sharpenId), ImageStackLayerFeature::node{NodeLayerFeature::isExpanded{true}}}}});
  EXPECT_TRUE(view.showsCompress());
  view.expansionButton()->click();
  EXPECT_TRUE(std::holds_alternative<List::collapseAllButtonTapped>(column.recording.sent->back()));
  EXPECT_FALSE(view.showsCompress());

  // The grab of an open column: a look of two nodes and one own node.
  column.store->send(List::expandAllButtonTapped{});
  view.show();
  QCoreApplication::sendPostedEvents();
  for (int pass = 0; pass < 3; ++pass) {
    view.resize(320, view.sizeHint().height());
    QCoreApplication::processEvents();
  }
  // grab(), not render(): render() misplaces the rows under opacity effects.
  if (const char* folder = std::getenv("PELORA_GRAB_DIR"))
    view.grab().save(QString::fromStdString(std::string(folder) + "/edit-list-look-and-node.png"));

  // A JPEG has no input row.
  Column jpeg(testing::photoWith(1, PipelineInputType::displayDomainInput()));
  EditListView jpegView(jpeg.view());
  EXPECT_EQ(jpegView.inputRow(), nullptr);
  EXPECT_NE(jpegView.balanceRow(), nullptr);
}

// A column whose state can go away while its view stays on screen, as an
// editor's does while the stage keeps the last photo's panels.
struct Closable {
  struct State {
    std::optional<List::State> list;
    PELORA_RECORD(State, list)
  };
  struct list {
    List::Action action;
    PELORA_CASE(list, "list", action)
  };
  struct close {
    PELORA_EMPTY_CASE(close, "close")
  };
  using Action = std::variant<list, close>;
  Effect<Action> reduce(State& state, const Action& action) const {
    static const auto body = reducer<Closable>([](State& s, const Action& a) {
                               if (std::holds_alternative<close>(a)) s.list.reset();
                               return Effect<Action>::none();
                             }).ifLet(&State::list, &list::action, Recording<List>{});
    return body.reduce(state, action);
  }
};

// A row that comes while the column is on screen shows with it at once: a
// row shown later, by the event the toolkit posts for it, would read its
// state after a change that came first had taken it away.
TEST(EditListViews, ARowThatComesWhileTheColumnIsOnScreenReadsNothingOnceTheColumnIsGone) {
  testing::application();
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
  Store<Closable> store(Closable::State{List::State(1, item.reader())});
  const auto column = store.view().scopeOptional(&Closable::State::list, &Closable::list::action);
  ASSERT_TRUE(column);
  // In a window, as on the stage, that outlives the view.
  QWidget window;
  window.resize(320, 900);
  auto* view = new EditListView(*column, &window);
  view->resize(320, 900);
  window.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(view->inputRow(), nullptr);

  // The photo's record arrives, and in the same turn the column goes.
  item.set(testing::photoWith(1, PipelineInputType::usingCIRAW()));
  column->send(List::_update{});
  ASSERT_NE(view->inputRow(), nullptr);
  store.send(Closable::close{});
  ASSERT_FALSE(column->isAvailable());
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->inputRow()->isVisible());
  delete view;
}

TEST(EditListViews, TheLookRowShowsModifyWhenPointedAtOrOpenAndItsSubRowsReadOnly) {
  testing::application();
  Column column(lookedPhoto());
  ImageStackView stack(column.stack(), column.store->view().scope(&List::State::editors, &List::editors::action));
  stack.list()->setReducedMotion(true);
  auto looks = all<LookLayerView>(&stack);
  ASSERT_EQ(looks.size(), 1u);
  LookLayerView* look = looks.front();
  look->resize(300, 40);
  EXPECT_FALSE(look->modifyButton()->isVisibleTo(look));
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(look->header(), &enter);
  EXPECT_TRUE(look->modifyButton()->isVisibleTo(look));
  EXPECT_TRUE(look->dragIcon()->isVisibleTo(look));
  QCoreApplication::sendEvent(look->header(), &leave);
  EXPECT_FALSE(look->modifyButton()->isVisibleTo(look));

  // Open: three sub-rows, collapsed; "Modify" stays without the pointer.
  column.store->send(List::imageStack{Stack::graphLayers{
      {EditLayer::ID::look(4), ImageStackLayerFeature::look{LookLayerFeature::isExpanded{true}}}}});
  look = all<LookLayerView>(&stack).front();
  ASSERT_EQ(look->subRows().size(), 3u);
  EXPECT_TRUE(look->modifyButton()->isVisibleTo(look));
  EXPECT_FALSE(look->dragIcon()->isVisibleTo(look));
  for (QWidget* row : look->subRows()) EXPECT_FALSE(static_cast<LookSubLayerView*>(row)->row()->isExpanded());
  std::unique_ptr<QMenu> menu(look->makeContextMenu());
  EXPECT_TRUE(menu->actions().front()->isEnabled());

  // A node sub-row opened: its panel is there, and takes no input.
  auto* grain = static_cast<LookSubLayerView*>(look->subRows()[1]);
  grain->row()->setExpanded(true);
  ASSERT_NE(grain->row()->detail(), nullptr);
  EXPECT_FALSE(grain->row()->detail()->isEnabled());
}

TEST(EditListViews, TheDefaultLooksResetIsOffAndAnUnsupportedLookFormationShowsTheNote) {
  testing::application();
  ResolvedPhoto display = testing::photoWith(1, PipelineInputType::displayDomainInput());
  display.formationComponent.reset();
  display.referencedLookComponent =
      ReferencedLookComponent{LookReference::fromInt(4), PipelineFormationType::using2499(), EditFormations::defaultValue(), {}};
  Column column(display);
  ImageStackView stack(column.stack(), column.store->view().scope(&List::State::editors, &List::editors::action));
  column.store->send(List::imageStack{Stack::graphLayers{
      {EditLayer::ID::look(4), ImageStackLayerFeature::look{LookLayerFeature::isExpanded{true}}}}});
  LookLayerView* look = all<LookLayerView>(&stack).front();
  ASSERT_EQ(look->subRows().size(), 1u);
  auto* formation = static_cast<LookSubLayerView*>(look->subRows()[0]);
  formation->row()->setExpanded(true);
  EXPECT_FALSE(all<FormationLayerUnsupported>(formation).empty());

  ResolvedPhoto base = testing::photoWith(1, PipelineInputType::usingCIRAW());
  base.formationComponent.reset();
  Column defaultLook(base);
  ImageStackView baseStack(defaultLook.stack(),
                           defaultLook.store->view().scope(&List::State::editors, &List::editors::action));
  std::unique_ptr<QMenu> menu(all<LookLayerView>(&baseStack).front()->makeContextMenu());
  EXPECT_FALSE(menu->actions().front()->isEnabled());
}

TEST(EditListViews, TheSaveLookMenuFollowsTheStacksOwnEdits) {
  testing::application();
  // No stack edits: the default look without own nodes.
  ResolvedPhoto plain = testing::photoWith(1, PipelineInputType::usingCIRAW());
  plain.formationComponent.reset();
  plain.intermediateComponent = IntermediateComponent{};
  Column bare(plain);
  ImageStackHeaderView header(bare.stack());
  EXPECT_FALSE(header.saveLookButton()->isEnabled());
  EXPECT_EQ(entries(*header.saveLookMenu()), std::vector<std::string>{"New Look\u2026"});
  std::unique_ptr<QMenu> context(header.makeContextMenu());
  EXPECT_EQ(entries(*context), std::vector<std::string>{"Reset"});
  context->actions().front()->trigger();
  const auto& sent = bare.recording.sent->back();
  ASSERT_TRUE(std::holds_alternative<List::imageStack>(sent));
  EXPECT_TRUE(std::holds_alternative<Stack::resetButtonTapped>(std::get<List::imageStack>(sent).action));

  // A modified look "Portrait".
  ResolvedPhoto modified = testing::photoWith(1, PipelineInputType::usingCIRAW());
  modified.formationComponent->lookReference = LookReference::fromInt(5);
  modified.referencedLookName = "Portrait";
  Column portrait(modified);
  ImageStackView stack(portrait.stack(), portrait.store->view().scope(&List::State::editors, &List::editors::action));
  EXPECT_TRUE(stack.header()->saveLookButton()->isEnabled());
  EXPECT_EQ(entries(*stack.header()->saveLookMenu()),
            (std::vector<std::string>{"New Look\u2026", "Update \u201CPortrait\u201D"}));
  EXPECT_NE(stack.formationRow(), nullptr);

  // No formation row: the header stack holds the header alone.
  Column looked(lookedPhoto());
  ImageStackView lookedStack(looked.stack(), looked.store->view().scope(&List::State::editors, &List::editors::action));
  EXPECT_EQ(lookedStack.formationRow(), nullptr);
}

// The stack's list alone, between a header and a footer.
struct DropFixture {
  Column column;
  std::unique_ptr<ImageStackListView> list;

  explicit DropFixture(ResolvedPhoto photo) : column(std::move(photo)) {
    const LayerEditorsStore editors = column.store->view().scope(&List::State::editors, &List::editors::action);
    list = std::make_unique<ImageStackListView>(column.stack(), editors, new QLabel("header"), new QLabel("footer"));
    list->setReducedMotion(true);
    list->resize(300, 600);
    list->show();
    QCoreApplication::sendPostedEvents();
  }
  void drag(const EditLayer::ID& row) { DraggedEditLayer::mimeData(row); }
  double top(const EditLayer::ID& row) const { return list->rowFrames().at(row).top(); }
  double bottom(const EditLayer::ID& row) const {
    const QRectF frame = list->rowFrames().at(row);
    return frame.top() + frame.height();
  }
  std::optional<Stack::move> lastMove() const {
    for (auto it = column.recording.sent->rbegin(); it != column.recording.sent->rend(); ++it)
      if (const auto* stack = std::get_if<List::imageStack>(&*it))
        if (const auto* move = std::get_if<Stack::move>(&stack->action)) return *move;
    return std::nullopt;
  }
};

TEST(EditListViews, ADroppedRowMovesInFrontOfTheRowUnderThePointer) {
  testing::application();
  ResolvedPhoto photo = testing::photoWith(1, PipelineInputType::usingCIRAW());
  photo.intermediateComponent = IntermediateComponent{IntermediateGraph({node(1, "A"), node(2, "B")}),
                                                      IntermediateGraph({node(3, "C")})};
  DropFixture f(photo);
  const EditLayer::ID a = EditLayer::ID::node(id(1)), b = EditLayer::ID::node(id(2)), c = EditLayer::ID::node(id(3));
  ASSERT_EQ(f.list->rowFrames().size(), 3u);
  // The shared edge of A and B belongs to A; below the last row is the end.
  EXPECT_EQ(f.list->dropTargetAt(f.bottom(a)), ImageStackListView::DropTarget{a});
  EXPECT_EQ(f.list->dropTargetAt(f.bottom(c) + 40), ImageStackListView::DropTarget{});
  EXPECT_FALSE(f.list->dropTargetAt(f.top(a) - 5).has_value());  // over the header

  const struct {
    const char* name;
    EditLayer::ID dragged;
    std::optional<EditLayer::ID> over;  // none: below the last row
    std::size_t source, destination;
  } cases[] = {
      {"on its own row", b, b, 1, 1},
      {"on the next row", b, c, 1, 2},
      {"on the first row", c, a, 2, 0},
      {"below the last row", a, std::nullopt, 0, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    f.drag(k.dragged);
    const double y = k.over ? (f.top(*k.over) + f.bottom(*k.over)) / 2 : f.bottom(c) + 20;
    f.list->dropEntered(y);
    EXPECT_EQ(f.list->rowOpacity(k.dragged), 0.25);
    EXPECT_TRUE(f.list->isDividerActive(k.over));
    EXPECT_TRUE(f.list->performDrop());
    EXPECT_EQ(f.list->rowOpacity(k.dragged), 1.0);
    const auto move = f.lastMove();
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->source, std::vector<std::size_t>{k.source});
    EXPECT_EQ(move->destination, k.destination);
    // The drop is over for this drag: further moves are refused, once.
    EXPECT_FALSE(f.list->dropUpdated(y));
    EXPECT_FALSE(f.list->currentDrop().has_value());
    f.list->dropExited();
    EXPECT_TRUE(f.list->dropUpdated(y));
    f.list->dropExited();
  }

  // Leaving puts the dragged row back to full opacity.
  f.drag(a);
  f.list->dropEntered((f.top(b) + f.bottom(b)) / 2);
  EXPECT_EQ(f.list->rowOpacity(a), 0.25);
  f.list->dropExited();
  EXPECT_EQ(f.list->rowOpacity(a), 1.0);

  // A drag from another program (no source here) is not taken.
  auto data = DraggedEditLayer::mimeData(a);
  QDragEnterEvent foreign(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.list.get(), &foreign);
  EXPECT_FALSE(f.list->currentDrop().has_value());
}

TEST(EditListViews, AnEmptyStackTakesEveryDropAsAnAppendAndDropsNothing) {
  testing::application();
  ResolvedPhoto display = testing::photoWith(1, PipelineInputType::displayDomainInput());
  display.formationComponent.reset();
  display.intermediateComponent = IntermediateComponent{};
  DropFixture f(display);
  EXPECT_TRUE(f.list->rowFrames().empty());
  EXPECT_EQ(f.list->dropTargetAt(0), ImageStackListView::DropTarget{});
  EXPECT_FALSE(f.list->dropTargetAt(-1).has_value());
  f.drag(EditLayer::ID::node(id(9)));
  f.list->dropEntered(30);
  EXPECT_TRUE(f.list->isDividerActive(std::nullopt));
  EXPECT_FALSE(f.list->performDrop());
  EXPECT_FALSE(f.lastMove().has_value());
}

}  // namespace
}  // namespace pelora
