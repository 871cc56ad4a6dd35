// The image stack of the edit list: its header ("Effects Layers" with the
// "Save Look" menu), the formation row, the look and node rows in a list
// that takes a dragged row and drops it at a new place, and the footer that
// adds a layer. The views send the stack's actions; the stack writes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QRectF>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/EditList/DraggedEditLayer.h"
#include "DetailEditorFeature/EditList/ImageStackFeature.h"
#include "DetailEditorFeature/EditList/LayerEditorViews.h"

class QMenu;
class QToolButton;
class QVariantAnimation;

namespace pelora {

class DropDivider;
class FormationLayerView;

using ImageStackStore = StoreView<ImageStackFeature::State, ImageStackFeature::Action>;
using ImageStackRowStore = StoreView<ImageStackLayerFeature::State, ImageStackLayerFeature::Action>;

// "Effects Layers" and the "Save Look" menu ("New Look…", and "Update
// “<look>”" for a modified or referenced look with a name), both disabled
// and the menu at half opacity while the stack has no edits of its own;
// the context menu "Reset".
class ImageStackHeaderView final : public QWidget {
 public:
  explicit ImageStackHeaderView(ImageStackStore store, QWidget* parent = nullptr);
  QToolButton* saveLookButton() const { return saveLook_; }
  QMenu* saveLookMenu() const { return menu_; }
  QMenu* makeContextMenu();

 private:
  ImageStackStore store_;
  QToolButton* saveLook_ = nullptr;
  QMenu* menu_ = nullptr;
  ObservationToken observation_;
};

// The footer: "+ Add Layer" opening the add-layer menu.
class AddLayerButtonView final : public QWidget {
 public:
  explicit AddLayerButtonView(ImageStackStore store, QWidget* parent = nullptr);
  QMenu* menu() const { return menu_; }

 private:
  QMenu* menu_ = nullptr;
};

// One row of the list: the look row's view or a node row's.
QWidget* makeImageStackLayerView(const ImageStackRowStore& row, const LayerEditorsStore& editors);

// The list of the stack's rows between `header` and `footer`. A row being
// dragged over it (read from "draggedEditLayer") targets the row under the
// pointer (it will be placed in front of it; the upper of two rows on their
// shared edge) or, at or below the last row's bottom, the end; a divider
// marks the place and the dragged row fades to 0.25. A drop sends `move`
// once; later moves of the same drag are refused until it leaves.
class ImageStackListView final : public QWidget {
 public:
  struct DropTarget {
    std::optional<EditLayer::ID> row;  // none: after the last row
    bool operator==(const DropTarget&) const = default;
  };
  struct CurrentDrop {
    DraggedEditLayer draggedItem;
    DropTarget dropTarget;
    bool operator==(const CurrentDrop&) const = default;
  };

  ImageStackListView(ImageStackStore store, LayerEditorsStore editors, QWidget* header, QWidget* footer,
                     QWidget* parent = nullptr);
  ~ImageStackListView() override;

  // Animations off (tests, reduced motion): changes show at once.
  void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }
  const std::optional<CurrentDrop>& currentDrop() const { return currentDrop_; }
  bool dropComplete() const { return dropComplete_; }
  // The rows' frames in the list's coordinates, now.
  std::map<EditLayer::ID, QRectF> rowFrames() const;
  std::optional<DropTarget> dropTargetAt(double y) const;
  // The opacity a row is going to (0.25 while dragged over the list).
  double rowOpacity(const EditLayer::ID& id) const;
  bool isDividerActive(const std::optional<EditLayer::ID>& row) const;
  QWidget* rowWidget(const EditLayer::ID& id) const;

  // The drop handling the drag events run once a drag is known to be a
  // row of this application, at the pointer's height `y` in the list:
  // entering and moving show the target (a move after the drop is refused:
  // false), leaving clears it, a drop sends `move` and answers whether it
  // did.
  void dropEntered(double y);
  bool dropUpdated(double y);
  void dropExited();
  bool performDrop();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Row;
  void rebuild(const std::vector<EditLayer::ID>& ids);
  std::optional<CurrentDrop> makeCurrentDrop(double y) const;
  void setCurrentDrop(std::optional<CurrentDrop> drop);

  ImageStackStore store_;
  LayerEditorsStore editors_;
  QWidget* rowsBox_ = nullptr;
  DropDivider* appendDivider_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
  std::optional<CurrentDrop> currentDrop_;
  bool dropComplete_ = false;
  bool reducedMotion_ = false;
  ObservationToken observation_;
};

// The whole stack: the list with the header stack (header, formation row
// while there is one) and the footer, and the two look-saving alerts.
class ImageStackView final : public QWidget {
 public:
  ImageStackView(ImageStackStore store, LayerEditorsStore editors, QWidget* parent = nullptr);
  ~ImageStackView() override;
  ImageStackHeaderView* header() const { return header_; }
  ImageStackListView* list() const { return list_; }
  // The formation row, while the stack has one.
  FormationLayerView* formationRow() const { return formationRow_; }
  QWidget* headerStack() const { return headerStack_; }

 private:
  ImageStackStore store_;
  LayerEditorsStore editors_;
  QWidget* headerStack_ = nullptr;
  ImageStackHeaderView* header_ = nullptr;
  FormationLayerView* formationRow_ = nullptr;
  ImageStackListView* list_ = nullptr;
  ObservationToken formation_;
  std::shared_ptr<void> alertHost_;
};

}  // namespace pelora
