/*
 * Builds the bodies of the two RAW input editors as stacks of tool views, each on a store scoped
 * to its tool's state and actions. The LibRaw body also watches the editor's chain of switches and
 * enables or disables its stack as a whole. Two small helpers fill a widget with one child and
 * draw the reset button's label.
 */
#include "EditorPanelsFeature/Editors/InputEditorViews.h"

#include <QHBoxLayout>
#include <QPainter>

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/DenoiseToolView.h"
#include "EditorPanelsFeature/LensCorrectionsToolView.h"
#include "EditorPanelsFeature/LibRAWHighlightsToolView.h"
#include "EditorPanelsFeature/Localization.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

// The parent must not have a layout yet, as Qt refuses a second one. Adding the child to the
// layout reparents it, so the parent then owns it.
void detail::fillWith(QWidget* parent, QWidget* child) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

// Returned without a parent, so the caller has to place it in a widget tree or delete it.
QWidget* detail::makeResetLabel() {
  auto* label = new QWidget;
  auto* row = new QHBoxLayout(label);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  auto* arrow = new QLabel;
  const QSizeF size = symbolSize(label->font());
  // Twice the pixels at a device pixel ratio of 2: a 12 by 12 symbol gets a 24 by 24 pixmap that
  // still paints and lays out as 12 by 12.
  QPixmap pixmap(size.toSize() * 2);
  pixmap.setDevicePixelRatio(2);
  // A new pixmap's contents are undefined until filled.
  pixmap.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is handed to the label.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, Symbol::arrowCounterclockwise, QRectF(QPointF(0, 0), size),
                label->palette().color(QPalette::WindowText));
  }
  arrow->setPixmap(pixmap);
  row->addWidget(arrow);
  row->addWidget(new QLabel(QString::fromStdString(localizedText("Reset"))));
  return label;
}

InputCIRAWEditorView::InputCIRAWEditorView(
    StoreView<InputCIRAWEditorFeature::State, InputCIRAWEditorFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  using F = InputCIRAWEditorFeature;
  detail::fillWith(this, new ToolsStack({
                             new DenoiseToolView(store.scope(&F::State::denoise, &F::denoise::action)),
                             new LensCorrectionsToolView(store.scope(&F::State::lensCorrections, &F::lensCorrections::action)),
                         }));
}

InputLibRAWEditorView::InputLibRAWEditorView(
    StoreView<InputLibRAWEditorFeature::State, InputLibRAWEditorFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  using F = InputLibRAWEditorFeature;
  stack_ = new ToolsStack({
      new DenoiseToolView(store.scope(&F::State::denoise, &F::denoise::action)),
      new LibRAWHighlightsToolView(store.scope(&F::State::highlights, &F::highlights::action)),
      new LensCorrectionsToolView(store.scope(&F::State::lensCorrections, &F::lensCorrections::action)),
  });
  detail::fillWith(this, stack_);
  // The callback uses `this`, so the observation is kept in a member of the view. Disabling the
  // stack disables the tool views inside it too.
  enabled_ = store.observe([](const F::State& s) { return s.context.isEnabled(); },
                           [this](bool isEnabled) { stack_->setEnabled(isEnabled); });
}

template class EditorHeaderEnabledToggle<InputCIRAWEditorFeature>;
template class EditorHeaderResetButton<InputCIRAWEditorFeature>;
template class EditorHeaderAuditioningLabel<InputCIRAWEditorFeature>;
template class EditorHeaderEnabledToggle<InputLibRAWEditorFeature>;
template class EditorHeaderResetButton<InputLibRAWEditorFeature>;
template class EditorHeaderAuditioningLabel<InputLibRAWEditorFeature>;

}  // namespace pelora
