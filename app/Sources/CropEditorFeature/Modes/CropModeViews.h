// The crop section of the geometry editor's tool bar: the ratio picker with
// the custom width and height fields, the orientation button (turning
// counter-clockwise while Alt is held), the overlay button and the reset
// button. Only the two fields take the keyboard focus; the focus is reported
// to the tool bar, which holds the editor's one focus state.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "CropEditorFeature/GeometryEditorModel.h"
#include "CropEditorFeature/Modes/CropModeFeature.h"
#include "FeatureStore/Store.h"

class QLineEdit;
class QMenu;
class QToolButton;

namespace pelora {

class ChicletToolsBareButton;
class ChicletToolsButton;

using CropModeStore = StoreView<CropModeFeature::State, CropModeFeature::Action>;

// The symbol and help text of the overlay button for the current type.
struct OverlayButtonLook {
  const char* symbol;
  const char* help;
};
OverlayButtonLook overlayButtonLook(CropOverlayType type);

class CropModeToolsView : public QWidget {
 public:
  explicit CropModeToolsView(CropModeStore store, QWidget* parent = nullptr);
  ~CropModeToolsView() override;

  // The field holding the focus, if any; and moving it (none clears it).
  std::optional<GeometryEditorFocus> focus() const;
  void setFocus(std::optional<GeometryEditorFocus> focus);
  std::function<void(std::optional<GeometryEditorFocus>)> onFocusChanged;

  QToolButton* picker() const { return picker_; }
  QMenu* pickerMenu() const { return menu_; }
  QLineEdit* widthField() const { return width_; }
  QLineEdit* heightField() const { return height_; }
  // Up and down of the width, then of the height.
  QToolButton* stepper(GeometryEditorFocus field, bool up) const;
  QToolButton* swapButton() const { return swap_; }
  ChicletToolsButton* orientationButton() const { return orientation_; }
  ChicletToolsButton* overlayButton() const { return overlay_; }
  ChicletToolsBareButton* resetButton() const { return reset_; }
  bool isOption() const { return isOption_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildMenu();
  void step(GeometryEditorFocus field, int delta);
  void setOption(bool isOption);

  CropModeStore store_;
  QToolButton* picker_;
  QMenu* menu_;
  QLineEdit* width_;
  QLineEdit* height_;
  QToolButton* steppers_[4];
  QToolButton* swap_;
  ChicletToolsButton* orientation_;
  ChicletToolsButton* overlay_;
  ChicletToolsBareButton* reset_;
  bool isOption_ = false;
  bool sawSelection_ = false;
  std::vector<ObservationToken> tokens_;
};

}  // namespace pelora
