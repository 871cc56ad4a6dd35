// The five views of a row's panel, offscreen, over a store of the layer
// editors whose panels come and go with the photo.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "Clocks/Scheduler.h"
#include "DetailEditorFeature/EditList/LayerEditorViews.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"
#include "LayerEditorsTesting.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace testing;

// Runs what the stores have queued for the views, then delivers the Qt events that work may have
// posted; the other way round those events would still be waiting. When the main queue is not a
// test scheduler, only the Qt events are sent.
void drainMainQueue() {
  if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->advance();
  QCoreApplication::sendPostedEvents();
}

// One row's panel with its five views. The widgets are raw pointers because Qt's parents own them:
// all end up under `panel`, which deletes them when it goes.
struct Views {
  QWidget panel;
  LayerEditorsView* editor;
  LayerResetButton* reset;
  LayerEditorEnabledToggle* toggle;
  LayerEditorEnabledViewModifier* dimming;
  LayerHeaderViewModifier* header;
  QLabel* title = new QLabel("Sharpen");

  Views(const LayerEditorsStore& store, const EditLayer::ID& id) {
    auto* layout = new QVBoxLayout(&panel);
    auto* row = new QWidget;
    // The layout installs itself on `row`, so `row->layout()` is there when the header is added.
    new QVBoxLayout(row);
    header = new LayerHeaderViewModifier(id, store, title);
    row->layout()->addWidget(header);
    // The dimming view wraps the row that already holds the header, so its opacity covers the
    // title too.
    dimming = new LayerEditorEnabledViewModifier(id, store, row);
    layout->addWidget(dimming);
    layout->addWidget(reset = new LayerResetButton(id, store));
    layout->addWidget(toggle = new LayerEditorEnabledToggle(id, store));
    layout->addWidget(editor = new LayerEditorsView(id, store));
    panel.resize(280, 400);
    panel.show();
    QCoreApplication::sendPostedEvents();
  }
  // The object name is the only mark that tells the placeholder from a loaded editor.
  bool isPlaceholder() const { return editor->content()->objectName() == "editorNotLoaded"; }
};

TEST(LayerEditorViews, ARowFollowsItsPanelComingAndGoing) {
  // Qt needs its application object before the first widget is made.
  application();
  const ResolvedPhoto photo = photoWith(1, PipelineInputType::usingCIRAW());
  ResolvedPhoto bare = photo;
  // `bare` differs from `photo` only in having no nodes. The host's rows are always those of
  // `photo`, so the Sharpen row stays while its panel comes and goes.
  bare.intermediateComponent = IntermediateComponent{};
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>(bare)};
  Host host;
  *host.layers = rowsOf(photo);
  Store<Host> store(Host::State{F::State(item.reader())}, host);
  store.send(Host::reload{});
  const LayerEditorsStore editors = store.view().scope(&Host::State::editors, &Host::editors::action);
  const EditLayer::ID id = EditLayerID::node(sharpenId);

  // No panel: the placeholder, no entries, half opacity, a plain title.
  Views views(editors, id);
  EXPECT_TRUE(views.isPlaceholder());
  // `isVisibleTo` asks about the widget within the panel, so the answer does not depend on the
  // window being on screen.
  EXPECT_FALSE(views.reset->isVisibleTo(&views.panel));
  EXPECT_FALSE(views.toggle->isVisibleTo(&views.panel));
  EXPECT_EQ(views.dimming->opacity(), 0.5);
  EXPECT_EQ(views.header->audition(), nullptr);
  EXPECT_EQ(views.title->parentWidget(), views.header);
  drawn(views.panel, "layer-editor-not-loaded");

  // The node arrives: its editor with the margins, its entries, full opacity.
  item.set(photo);
  // Setting `item` is not enough: the panels are matched to the rows only on a reload, and the
  // views follow once the queue is drained.
  store.send(Host::reload{});
  drainMainQueue();
  // The checks below reach into the editor's layout, so the test must stop here if the placeholder
  // is still shown.
  ASSERT_FALSE(views.isPlaceholder());
  EXPECT_NE(dynamic_cast<EditorView*>(views.editor->content()->layout()->itemAt(0)->widget()), nullptr);
  EXPECT_EQ(views.editor->content()->layout()->contentsMargins(), QMargins(10, 10, 10, 16));
  EXPECT_TRUE(views.reset->isVisibleTo(&views.panel));
  EXPECT_NE(dynamic_cast<EditorResetButton*>(views.reset->content()), nullptr);
  EXPECT_NE(dynamic_cast<EditorEnabledToggle*>(views.toggle->content()), nullptr);
  EXPECT_EQ(views.dimming->opacity(), 1.0);
  ASSERT_NE(views.header->audition(), nullptr);
  // The title has moved from the header into the audition label, possibly several widgets deep,
  // hence the test for an ancestor.
  EXPECT_TRUE(views.header->audition()->isAncestorOf(views.title));
  EXPECT_TRUE(views.header->audition()->testAttribute(Qt::WA_MacSmallSize));
  drawn(views.panel, "layer-editor-loaded");

  // The node switched off: the row dims.
  store.state().editors.currentEdits.withLock(
      [](CommittedEdits& e) { e.intermediate->postLookGraph.nodes[0].isEnabled = false; });
  drainMainQueue();
  EXPECT_EQ(views.dimming->opacity(), 0.5);

  // And gone again: the title comes back, plain.
  item.set(bare);
  store.send(Host::reload{});
  drainMainQueue();
  EXPECT_TRUE(views.isPlaceholder());
  EXPECT_EQ(views.header->audition(), nullptr);
  // Qt deletes children with their parent, so the title must be back under the header before the
  // audition label goes.
  EXPECT_EQ(views.title->parentWidget(), views.header);
  // Qt hides a widget when its parent changes, so the title has to be shown again after the move.
  EXPECT_TRUE(views.title->isVisibleTo(&views.panel));
  EXPECT_FALSE(views.reset->isVisibleTo(&views.panel));
}

}  // namespace
}  // namespace pelora
