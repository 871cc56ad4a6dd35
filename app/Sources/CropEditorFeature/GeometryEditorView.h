// The screen of the geometry editor: the canvas (the photo fitted into the
// space above the tool bar, the crop canvas and the active mode's guides) and
// the tool bar floating centred over the bottom edge (the active mode's
// tools, then the mode buttons), with its context menu of resets.
//
// The views change nothing themselves: every edit is an action sent to the
// editor's store. The tool bar holds the editor's one focus state (the crop
// and straighten fields): a press anywhere on the bar outside a text field
// clears it, a press into a field focuses that field.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "CropEditorFeature/GeometryEditorFeature.h"
#include "FeatureStore/Store.h"

class QMenu;

namespace pelora {

class ChicletToolsModeButton;
class CropEditingView;
class CropModeToolsView;
class StraightenModeToolView;

using GeometryEditorStore = StoreView<GeometryEditorFeature::State, GeometryEditorFeature::Action>;

// The photo's on-screen size before the orientation turn: scaled by
// `insetPct` × the smaller of the available sides over the displayed ones
// (sides exchanged for a quarter turn); none when a side is below 10.
std::optional<Size> geometryFitSize(Size photo, CropOrientation orientation, Size available, double insetPct = 0.9);

// The canvas: fits the photo, reports (available, fit) changes, shows the
// crop canvas and the guides of the straighten or perspective modes.
class GeometryInteractionView : public QWidget {
 public:
  explicit GeometryInteractionView(GeometryEditorStore store, QWidget* parent = nullptr);
  ~GeometryInteractionView() override;

  std::optional<Size> fitSize() const { return reported_ ? std::optional<Size>(reported_->fit) : std::nullopt; }
  // The crop canvas, while the photo shows.
  CropEditingView* editingView() const;
  // The guides over it ("straighten" or "perspective"), if any.
  QWidget* modeOverlay() const { return overlay_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Reported {
    Size available;
    Size fit;
    bool operator==(const Reported&) const = default;
  };
  void refresh();

  GeometryEditorStore store_;
  QWidget* composite_;
  CropEditingView* editing_;
  QWidget* overlay_ = nullptr;
  std::string overlayIdentity_;
  std::optional<Reported> reported_;
  bool isLaidOut_ = false;
  std::vector<ObservationToken> tokens_;
};

class GeometryToolsView : public QWidget {
 public:
  explicit GeometryToolsView(GeometryEditorStore store, QWidget* parent = nullptr);
  ~GeometryToolsView() override;

  std::optional<GeometryEditorFocus> focus() const { return focus_; }
  // The context menu as it would open now.
  std::unique_ptr<QMenu> contextMenu();
  ChicletToolsModeButton* modeButton(int index) const { return modeButtons_[static_cast<std::size_t>(index)]; }
  QWidget* modeTools() const { return tools_; }
  CropModeToolsView* cropTools() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showTools(GeometryEditorToolsMode mode);
  void clearFocus();

  GeometryEditorStore store_;
  QWidget* container_;
  QWidget* tools_ = nullptr;
  std::optional<GeometryEditorToolsMode> toolsMode_;
  std::vector<ChicletToolsModeButton*> modeButtons_;
  std::optional<GeometryEditorFocus> focus_;
  std::vector<ObservationToken> tokens_;
};

class GeometryEditorView : public QWidget {
 public:
  GeometryEditorView(GeometryEditorStore store, int bottomBarHeight, QWidget* parent = nullptr);

  GeometryInteractionView* canvas() const { return canvas_; }
  GeometryToolsView* toolBar() const { return toolBar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutChildren();

  GeometryEditorStore store_;
  int bottomBarHeight_;
  GeometryInteractionView* canvas_;
  GeometryToolsView* toolBar_;
};

}  // namespace pelora
