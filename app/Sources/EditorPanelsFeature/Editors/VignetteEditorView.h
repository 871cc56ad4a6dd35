// The vignette editor's body, its style views and its header pieces.
#pragma once

#include <QPointer>

#include "Concurrency/ObservationToken.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"
#include "EditorPanelsFeature/Editors/VignetteEditorFeature.h"

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace pelora {

struct VignetteModeFeature::CaseScope {
  std::variant<StoreView<LensModeFeature::State, LensModeFeature::Action>,
               StoreView<PrintModeFeature::State, PrintModeFeature::Action>>
      store;
  // The case `store`'s state holds now.
  static CaseScope of(const StoreView<State, Action>& store);
};

// The "Lens Shape" slider of the lens style.
class LensModeView final : public QWidget {
 public:
  explicit LensModeView(StoreView<LensModeFeature::State, LensModeFeature::Action> store, QWidget* parent = nullptr);
};

// The "Curvature" slider of the print style.
class PrintModeView final : public QWidget {
 public:
  explicit PrintModeView(StoreView<PrintModeFeature::State, PrintModeFeature::Action> store,
                         QWidget* parent = nullptr);
};

// The view of the style the mode child holds, made anew when the child
// changes its case.
class VignetteModeView final : public QWidget {
 public:
  explicit VignetteModeView(StoreView<VignetteModeFeature::State, VignetteModeFeature::Action> store,
                            QWidget* parent = nullptr);
  QWidget* current() const { return current_; }

 private:
  void show(const StoreView<VignetteModeFeature::State, VignetteModeFeature::Action>& store);

  QVBoxLayout* layout_;
  QPointer<QWidget> current_;
  ObservationToken case_;
};

// The style picker in the "Style" header: a small borderless button showing
// the chosen style, 6 px right of its place, whose menu offers "Optical" and
// "Print" as one exclusive choice. Every choice is sent, the checked one
// included (it starts that style again from its default).
class VignetteStylePicker final : public QWidget {
 public:
  static constexpr int xOffset = 6;
  explicit VignetteStylePicker(StoreView<VignetteEditorFeature::State, VignetteEditorFeature::Action> store,
                               QWidget* parent = nullptr);

  QToolButton* button() const { return button_; }
  QMenu* menu() const { return menu_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow(VignetteModeOption option);

  QToolButton* button_;
  QMenu* menu_;
  ObservationToken selection_;
};

extern template class ToolEditorView<VignetteEditorFeature>;

// Three groups: "Exposure", "Size", "Softness" inline without header; "Style"
// with the picker in its header and the chosen style's slider; "Hue Shift"
// with "Temp" and "Tint" inline in their gradients. The whole is disabled
// while the editor's chain is off.
class VignetteEditorView final : public ToolEditorView<VignetteEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit VignetteEditorView(Store store, QWidget* parent = nullptr);

  VignetteStylePicker* stylePicker() const { return picker_; }
  VignetteModeView* modeView() const { return mode_; }

 private:
  VignetteStylePicker* picker_ = nullptr;
  VignetteModeView* mode_ = nullptr;
};

using VignetteEnabledToggle = EditorHeaderEnabledToggle<VignetteEditorFeature>;
using VignetteResetButton = EditorHeaderResetButton<VignetteEditorFeature>;
using VignetteAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<VignetteEditorFeature>;

extern template class EditorHeaderEnabledToggle<VignetteEditorFeature>;
extern template class EditorHeaderResetButton<VignetteEditorFeature>;
extern template class EditorHeaderAuditioningLabel<VignetteEditorFeature>;

}  // namespace pelora
