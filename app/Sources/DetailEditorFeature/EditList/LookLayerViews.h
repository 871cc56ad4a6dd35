// The look row of the image stack and its read-only sub-rows: the header
// ("Look: <name>", "Modify" while the pointer is over the row or it is
// open, the drag handle under the pointer, "Reset" in its context menu
// unless it is the default look), and while open one row for the look's
// formation and one per node, each showing the look's panel disabled.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/EditList/LayerEditorViews.h"
#include "DetailEditorFeature/EditList/LookLayerFeature.h"

class QMenu;

namespace pelora {

class ExpandableRow;
class ParentRowContent;

// The "Modify" button: a white caption in a 1-point white outline at 0.2,
// rounded 3, padded 5 and 1, at half opacity while pressed.
class UnpackButton : public QAbstractButton {
 public:
  explicit UnpackButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class LookLayerView final : public QWidget {
 public:
  using Store = StoreView<LookLayerFeature::State, LookLayerFeature::Action>;
  LookLayerView(Store store, LayerEditorsStore editors, QWidget* parent = nullptr);

  QWidget* header() const { return header_; }
  UnpackButton* modifyButton() const { return modify_; }
  QWidget* dragIcon() const { return dragIcon_; }
  bool isHover() const { return isHover_; }
  // The sub-rows shown now (none while closed).
  std::vector<QWidget*> subRows() const { return subRows_; }
  QMenu* makeContextMenu();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showExpanded(bool isExpanded);
  void refreshControls();

  Store store_;
  LayerEditorsStore editors_;
  QWidget* header_ = nullptr;
  ParentRowContent* content_ = nullptr;
  UnpackButton* modify_ = nullptr;
  QWidget* dragIcon_ = nullptr;
  std::vector<QWidget*> subRows_;
  bool isHover_ = false;
  bool isExpanded_ = false;
  QPoint pressedAt_;
  bool pressed_ = false;
  ObservationToken expansion_;
};

// A sub-row: its own expansion (collapsed when made), mirrored into the
// look row's state from the first change on; its panel is shown disabled.
class LookSubLayerView final : public QWidget {
 public:
  // The formation sub-row.
  LookSubLayerView(const LookFormationLayer& layer, LookLayerView::Store store, LayerEditorsStore editors,
                   QWidget* parent = nullptr);
  // A node sub-row.
  LookSubLayerView(const LookNodeLayer& layer, LookLayerView::Store store, LayerEditorsStore editors,
                   QWidget* parent = nullptr);
  ExpandableRow* row() const { return row_; }

 private:
  void build(QWidget* title, std::function<QWidget*()> detail, std::function<void(bool)> mirror,
             const EditLayer::ID& look, const LayerEditorsStore& editors);

  ExpandableRow* row_ = nullptr;
  ParentRowContent* content_ = nullptr;
};

}  // namespace pelora
