// The rows of the edit list that hold a panel: the input, balance,
// formation and node rows. Each is an expandable chicklet row: its header
// (the chevron and the title, which auditions the panel's editor, and the
// row's menu button) dims with the panel, carries a context menu with the
// panel's "Enabled" and "Reset" entries, and its detail is the panel. The
// rows show their feature's state and send its actions; the panel is the
// layer editors'.
//
// This header names the rows' stores through their features' declarations
// alone (the *Fwd.h headers), for units that only look at the rows;
// RowLayerViews.h adds the features' definitions, for units that make or
// scope those stores.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/EditLayer.h"
#include "DetailEditorFeature/EditList/LayerEditorsFeatureFwd.h"
#include "DetailEditorFeature/EditList/NodeLayerFeatureFwd.h"
#include "DetailEditorFeature/EditList/RowLayerFeaturesFwd.h"
#include "FeatureStore/Store.h"

class QMenu;

namespace pelora {

class ExpandableRow;
class LayerEditorEnabledViewModifier;
class ParentRowContent;

// The layer editors' store, as LayerEditorViews.h names it.
using LayerEditorsStore = StoreView<LayerEditorsFeature::State, LayerEditorsFeature::Action>;

// What the four rows share.
class LayerRowView : public QWidget {
 public:
  ExpandableRow* row() const { return row_; }
  // The header with its dimming.
  LayerEditorEnabledViewModifier* header() const { return header_; }
  // The entries of the header's context menu now.
  virtual QMenu* makeContextMenu();

 protected:
  LayerRowView(EditLayer::ID id, LayerEditorsStore editors, QWidget* parent);
  // Builds the row: `title` inside the chevron, `actions` on the other side,
  // and `detail` made while it is open. `write` asks for a new flag.
  void build(QWidget* title, std::vector<QWidget*> actions, std::function<QWidget*()> detail,
             std::function<void(bool)> write);
  void showExpanded(bool isExpanded);
  const EditLayer::ID& layerID() const { return id_; }
  const LayerEditorsStore& editors() const { return editors_; }

 private:
  EditLayer::ID id_;
  LayerEditorsStore editors_;
  ExpandableRow* row_ = nullptr;
  ParentRowContent* content_ = nullptr;
  LayerEditorEnabledViewModifier* header_ = nullptr;
};

class InputLayerView final : public LayerRowView {
 public:
  using Store = StoreView<InputLayerFeature::State, InputLayerFeature::Action>;
  InputLayerView(Store store, LayerEditorsStore editors, QWidget* parent = nullptr);
  // The decoder menu.
  QMenu* pickerMenu() const { return pickerMenu_; }

 private:
  Store store_;
  QMenu* pickerMenu_ = nullptr;
  ObservationToken expansion_;
};

class BalanceLayerView final : public LayerRowView {
 public:
  using Store = StoreView<BalanceLayerFeature::State, BalanceLayerFeature::Action>;
  BalanceLayerView(Store store, LayerEditorsStore editors, QWidget* parent = nullptr);
  // The balance editor's preset menu, while the balance panel is there.
  QWidget* presets() const { return presets_; }

 private:
  void showPresets();

  Store store_;
  QWidget* actions_ = nullptr;
  QWidget* presets_ = nullptr;
  ObservationToken expansion_;
  ObservationToken panel_;
};

class FormationLayerView final : public LayerRowView {
 public:
  using Store = StoreView<FormationLayerFeature::State, FormationLayerFeature::Action>;
  FormationLayerView(Store store, LayerEditorsStore editors, QWidget* parent = nullptr);
  // The "Formation" menu; none for the display-domain formation.
  QMenu* pickerMenu() const { return pickerMenu_; }

 private:
  Store store_;
  QMenu* pickerMenu_ = nullptr;
  ObservationToken expansion_;
};

// A node row: its name as the title, the drag handle while the pointer is
// over the header, which starts the row's drag, and "Duplicate" and
// "Remove" in its context menu.
class NodeLayerView final : public LayerRowView {
 public:
  using Store = StoreView<NodeLayerFeature::State, NodeLayerFeature::Action>;
  NodeLayerView(Store store, LayerEditorsStore editors, QWidget* parent = nullptr);
  QMenu* makeContextMenu() override;
  bool isHover() const { return isHover_; }
  QWidget* dragIcon() const { return dragIcon_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Store store_;
  bool isHover_ = false;
  QWidget* dragIcon_ = nullptr;
  QPoint pressedAt_;
  bool pressed_ = false;
  ObservationToken expansion_;
};

}  // namespace pelora
