// The input, balance, formation and node rows, offscreen: what their
// headers, menus and details show with and without their panel, and what
// they send.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>

#include "DetailEditorFeature/EditList/RowLayerViews.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "LayerEditorsTesting.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// Flattens a menu to strings so a test can compare it in one go. A separator without text becomes
// "-", and one with text, a section title, becomes that text in brackets: "RAW Processor" reads
// "[RAW Processor]". The order is that of menu.actions(), so an index in the result is also an
// index there.
std::vector<std::string> entries(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions())
    out.push_back(action->isSeparator() ? (action->text().isEmpty() ? "-" : "[" + action->text().toStdString() + "]")
                                        : action->text().toStdString());
  return out;
}

// Matches by dynamic_cast over all descendants, so W needs no Q_OBJECT of its own; findChild would
// go by the nearest base's meta-object and could return some other widget. The root itself is not
// tested, and a null root gives null, so a missing parent reads as "not found".
template <class W>
W* find(QWidget* root) {
  if (!root) return nullptr;
  for (QObject* child : root->findChildren<QObject*>())
    if (auto* w = dynamic_cast<W*>(child)) return w;
  return nullptr;
}

// Hosts the editors' state that the rows look into, with or without a photo. item is declared
// before store because the state reads it through item.reader().
struct Editors {
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
  std::unique_ptr<Store<testing::EditListStandIn>> store;

  explicit Editors(std::optional<ResolvedPhoto> photo) {
    item.set(std::move(photo));
    testing::EditListStandIn host;
    // Filled before the host goes into the store and before reload is sent; with nullopt the
    // layers stay as the host made them.
    if (item.get()) *host.layers = testing::rowsOf(*item.get());
    store = std::make_unique<Store<testing::EditListStandIn>>(
        testing::EditListStandIn::State{LayerEditorsFeature::State(item.reader())}, host);
    store->send(testing::EditListStandIn::reload{});
  }
  // Narrows the host's store to its editors state and wraps what the rows send in the host's
  // editors action.
  LayerEditorsStore view() const {
    return store->view().scope(&testing::EditListStandIn::State::editors, &testing::EditListStandIn::editors::action);
  }
};

TEST(RowLayerViews, ANodeRowWithoutItsPanel) {
  testing::application();
  Editors editors(std::nullopt);
  Store<NodeLayerFeature> store(NodeLayerFeature::State{NodeLayer{UUID::fromInteger(3), "Grain"}, Shared<LayerStates>(LayerStates{})});
  NodeLayerView view(store.view(), editors.view());
  view.resize(280, 200);
  view.show();
  EXPECT_NE(find<QLabel>(view.header()), nullptr);
  EXPECT_EQ(find<QLabel>(view.header())->text(), "Grain");
  EXPECT_EQ(view.header()->opacity(), 0.5);

  // The drag handle only under the pointer.
  EXPECT_FALSE(view.dragIcon()->isVisibleTo(&view));
  // Sent by hand to the header, so the result doesn't depend on where the pointer really is.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(view.header(), &enter);
  EXPECT_TRUE(view.dragIcon()->isVisibleTo(&view));
  QCoreApplication::sendEvent(view.header(), &leave);
  EXPECT_FALSE(view.dragIcon()->isVisibleTo(&view));

  // The caller owns the menu it gets, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(view.makeContextMenu());
  EXPECT_EQ(entries(*menu), (std::vector<std::string>{"-", "Duplicate", "Remove"}));
  menu->actions()[2]->trigger();  // Remove: a request of the row, nothing else
  EXPECT_EQ(store.state().layer.isExpanded, false);

  // Opened from the store: the detail is the placeholder.
  store.send(NodeLayerFeature::isExpanded{true});
  // ASSERT, because the next line follows pointers found inside the detail.
  ASSERT_NE(view.row()->detail(), nullptr);
  EXPECT_TRUE(find<LayerEditorsView>(view.row())->content()->objectName() == "editorNotLoaded");
  testing::drawn(view, "node-row-no-panel");
}

TEST(RowLayerViews, TheInputAndFormationRowsCarryTheirPickersAndTheBalanceRowItsPresets) {
  testing::application();
  const ResolvedPhoto photo = testing::photoWith(1, PipelineInputType::usingCIRAW());
  // With a photo in the editors the rows find what they lacked in the test above; the header's
  // opacity is 1.0 here and 0.5 there.
  Editors editors(photo);
  Shared<LayerStates> states(LayerStates{});

  Store<InputLayerFeature> input(InputLayerFeature::State{InputLayer{PipelineInputType::usingCIRAW()},
                                                          InputPickerFeature::State{editors.item.reader()}, states});
  InputLayerView inputRow(input.view(), editors.view());
  ASSERT_NE(inputRow.pickerMenu(), nullptr);
  EXPECT_EQ(entries(*inputRow.pickerMenu()).front(), "[RAW Processor]");
  EXPECT_EQ(inputRow.header()->opacity(), 1.0);
  std::unique_ptr<QMenu> menu(inputRow.makeContextMenu());
  EXPECT_EQ(menu->actions().size(), 2u);  // "Enabled" and "Reset"

  Store<BalanceLayerFeature> balance(BalanceLayerFeature::State{BalanceLayer{}, states});
  BalanceLayerView balanceRow(balance.view(), editors.view());
  EXPECT_NE(balanceRow.presets(), nullptr);

  // The display-domain formation has no menu; an unsupported row shows the
  // note in place of the editor.
  const auto formationRow = [&](PipelineInputType in, PipelineFormationType formation) {
    // The store sits on the heap so that its address holds while the pair is moved out. It is the
    // pair's first half and the view the second, and members are destroyed in reverse, so the view
    // goes before the store it watches.
    auto store = std::make_unique<Store<FormationLayerFeature>>(FormationLayerFeature::State{
        FormationLayer{in, formation, true}, FormationPickerFeature::State{editors.item.reader()}, states});
    auto view = std::make_unique<FormationLayerView>(store->view(), editors.view());
    return std::pair(std::move(store), std::move(view));
  };
  auto [lutStore, lut] = formationRow(PipelineInputType::usingCIRAW(), PipelineFormationType::usingLUT());
  ASSERT_NE(lut->pickerMenu(), nullptr);
  EXPECT_EQ(entries(*lut->pickerMenu()).front(), "[Image Formation]");
  EXPECT_EQ(find<FormationLayerUnsupported>(lut->row()), nullptr);
  auto [displayStore, display] = formationRow(PipelineInputType::displayDomainInput(), PipelineFormationType::nothing());
  EXPECT_EQ(display->pickerMenu(), nullptr);
  EXPECT_NE(find<FormationLayerUnsupported>(display->row()), nullptr);

  // The same balance store as above, over editors without a photo: the presets come and go with
  // the photo, not with the layer's own state.
  Editors none(std::nullopt);
  BalanceLayerView bare(balance.view(), none.view());
  EXPECT_EQ(bare.presets(), nullptr);
}

}  // namespace
}  // namespace pelora
