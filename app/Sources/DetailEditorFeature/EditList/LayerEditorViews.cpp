/*
 * Shows the parts of a layer's row that depend on its editor panel, which may come and go while
 * the row stays. The shared base class watches whether the panel for one layer id exists and
 * passes its store, or nothing, to showPanel, where each subclass swaps its content. A subclass
 * prepares the widgets showPanel uses and then calls follow() from its own constructor. Enabled
 * state is a separate observation, used for dimming.
 */
#include "DetailEditorFeature/EditList/LayerEditorViews.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "DetailEditorFeature/PanelSymbols.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"

namespace pelora {

namespace {

QVBoxLayout* tightLayout(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// The standard look of unavailable content: a large symbol over a title.
QWidget* notLoadedPlaceholder() {
  auto* placeholder = new QWidget;
  placeholder->setObjectName("editorNotLoaded");
  auto* layout = new QVBoxLayout(placeholder);
  layout->setContentsMargins(10, 20, 10, 20);
  layout->setSpacing(8);
  auto* symbol = new SymbolImage("slider.horizontal.3", 28);
  symbol->setSymbolOpacity(0.5);
  layout->addWidget(symbol, 0, Qt::AlignHCenter);
  auto* title = new QLabel(QStringLiteral("Editor is not loaded"));
  QFont font = title->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title->setFont(font);
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  return placeholder;
}

}  // namespace

// Empty when the store has no panel under this id.
std::optional<LayerPanelStore> layerPanel(const LayerEditorsStore& store, const EditLayer::ID& id) {
  return store.scopeElement(&LayerEditorsFeature::State::editors, &LayerEditorsFeature::editor::action, id);
}

// Does not start following: during this constructor a virtual call would not reach the subclass's
// showPanel.
LayerPanelFollower::LayerPanelFollower(EditLayer::ID id, LayerEditorsStore store, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), store_(std::move(store)) {
  tightLayout(this);
}

void LayerPanelFollower::follow() {
  // Only presence is selected. Changes inside a panel are left to the view that holds its store.
  presence_ = store_.observe([id = id_](const LayerEditorsFeature::State& s) { return s.editors.contains(id); },
                             [this](bool present) {
                               // Set before showPanel, so an override already sees the new value.
                               hasPanel_ = present;
                               showPanel(present ? layerPanel(store_, id_) : std::nullopt);
                             });
}

LayerEditorsView::LayerEditorsView(EditLayer::ID id, LayerEditorsStore store, QWidget* parent)
    : LayerPanelFollower(std::move(id), std::move(store), parent) {
  follow();
}

void LayerEditorsView::showPanel(const std::optional<LayerPanelStore>& panel) {
  // The old content is bound to the previous panel's store, so it is replaced whole. Deleting it
  // also removes it from the layout.
  delete std::exchange(content_, nullptr);
  if (panel) {
    content_ = new QWidget;
    auto* layout = tightLayout(content_);
    layout->setContentsMargins(10, 10, 10, 16);
    layout->addWidget(new EditorView(*panel));
  } else {
    content_ = notLoadedPlaceholder();
  }
  layout()->addWidget(content_);
}

LayerResetButton::LayerResetButton(EditLayer::ID id, LayerEditorsStore store, QWidget* parent)
    : LayerPanelFollower(std::move(id), std::move(store), parent) {
  follow();
}

void LayerResetButton::showPanel(const std::optional<LayerPanelStore>& panel) {
  delete std::exchange(content_, nullptr);
  if (panel) layout()->addWidget(content_ = new EditorResetButton(*panel));
  // Hides the whole widget without a panel, so it takes no space in the row's layout.
  setVisible(panel.has_value());
}

LayerEditorEnabledToggle::LayerEditorEnabledToggle(EditLayer::ID id, LayerEditorsStore store, QWidget* parent)
    : LayerPanelFollower(std::move(id), std::move(store), parent) {
  follow();
}

void LayerEditorEnabledToggle::showPanel(const std::optional<LayerPanelStore>& panel) {
  // The exchange leaves `content_` null when there is no panel, so the next call does not delete
  // the old toggle twice.
  delete std::exchange(content_, nullptr);
  if (panel) layout()->addWidget(content_ = new EditorEnabledToggle(*panel));
  setVisible(panel.has_value());
}

LayerEditorEnabledViewModifier::LayerEditorEnabledViewModifier(EditLayer::ID id, LayerEditorsStore store,
                                                               QWidget* content, QWidget* parent)
    : LayerPanelFollower(std::move(id), std::move(store), parent), content_(content) {
  layout()->addWidget(content_);
  // One effect over the whole content: its parts fade as one image.
  fade_ = new QGraphicsOpacityEffect(content_);
  content_->setGraphicsEffect(fade_);
  // Layout and effect are in place first, as the observers started from here on use them.
  follow();
  // `this->store()` is needed because the parameter `store` hides the method and has already been
  // moved into the base.
  enabled_ = this->store().observe(
      [id = layerID()](const LayerEditorsFeature::State& s) {
        // A missing panel counts as not enabled, so the content is at 0.5 until one is there and
        // enabled.
        const auto* panel = s.editors.find(id);
        return panel && panel->isEnabled();
      },
      [this](bool enabled) { fade_->setOpacity(enabled ? 1.0 : 0.5); });
}

double LayerEditorEnabledViewModifier::opacity() const { return fade_->opacity(); }

void LayerEditorEnabledViewModifier::showPanel(const std::optional<LayerPanelStore>&) {
  // The opacity follows the panel's state through `enabled_`.
}

LayerHeaderViewModifier::LayerHeaderViewModifier(EditLayer::ID id, LayerEditorsStore store, QWidget* title,
                                                 QWidget* parent)
    : LayerPanelFollower(std::move(id), std::move(store), parent), title_(title) {
  // The title is in the layout before follow(), so showPanel can move it from there into an
  // audition wrapper.
  layout()->addWidget(title_);
  follow();
}

void LayerHeaderViewModifier::showPanel(const std::optional<LayerPanelStore>& panel) {
  if (audition_) {
    // The title is ours: out of the audition before it goes.
    title_->setGraphicsEffect(nullptr);
    // Qt deletes children with their parent, so the title has to leave the wrapper before the
    // wrapper is deleted. The same title widget is used again for each panel.
    title_->setParent(this);
    delete std::exchange(audition_, nullptr);
  }
  if (panel) {
    auto* audition = new EditorAuditioningLabelViewModifier(*panel, title_);
    audition->setAttribute(Qt::WA_MacSmallSize);
    audition_ = audition;
    layout()->addWidget(audition_);
  } else {
    // Undoes the small size, which a previous wrapper may have passed on to the title.
    title_->setAttribute(Qt::WA_MacSmallSize, false);
    layout()->addWidget(title_);
    // Changing a widget's parent hides it in Qt, so the title has to be shown again explicitly.
    title_->show();
  }
}

}  // namespace pelora
