// The balance editor's views: its body (one slider per adjustment in three
// groups), the preset menu that the balance row of the layer stack shows,
// and its header pieces (switch, reset button, audition of the title).
// Every view reads the editor's store and changes the balance only by
// sending actions.
#pragma once

#include <array>

#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"
#include "EditorPanelsFeature/Editors/EditorHeaderViews.h"

class QMenu;
class QToolButton;

namespace pelora {

class BalanceSlider;

// Three groups in a stack 30 apart: exposure, temperature, tint and
// contrast; shadows and highlights; saturation. Inline rows with their
// labels at the trailing edge of one shared column, the temperature and
// tint tracks in their colours, all disabled while the editor's chain is
// off. A slider move sends `setValue` with that one number replaced.
class BalanceEditorView final : public QWidget {
 public:
  using Store = StoreView<BalanceEditorFeature::State, BalanceEditorFeature::Action>;
  explicit BalanceEditorView(Store store, QWidget* parent = nullptr);

  QWidget* stack() const { return stack_; }
  BalanceSlider* slider(BalanceID id) const { return sliders_[static_cast<std::size_t>(id)]; }

 private:
  QWidget* stack_;
  std::array<BalanceSlider*, 7> sliders_{};
  ObservationToken enabled_;
};

// A menu button "Balance Presets" whose menu holds the section "Color
// Temperature" with one item per preset; choosing one sends
// `whiteBalanceButtonTapped` with its identifier. The presets are kelvin
// numbers, so in the display context the view is empty.
class BalanceMenu final : public QWidget {
 public:
  explicit BalanceMenu(BalanceEditorView::Store store, QWidget* parent = nullptr);

  // None in the display context.
  QToolButton* button() const { return button_; }
  QMenu* menu() const;

 private:
  void build(bool offersPresets);

  BalanceEditorView::Store store_;
  QToolButton* button_ = nullptr;
  ObservationToken context_;
};

using BalanceEnabledToggle = EditorHeaderEnabledToggle<BalanceEditorFeature>;
using BalanceResetButton = EditorHeaderResetButton<BalanceEditorFeature>;
using BalanceAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<BalanceEditorFeature>;

extern template class EditorHeaderEnabledToggle<BalanceEditorFeature>;
extern template class EditorHeaderResetButton<BalanceEditorFeature>;
extern template class EditorHeaderAuditioningLabel<BalanceEditorFeature>;

}  // namespace pelora
