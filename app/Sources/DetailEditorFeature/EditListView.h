// The edit list column: its header ("Image Pipeline", one button that
// collapses or expands every row but the looks', "Reset" in its context
// menu), the input row when there is one, the balance row and the image
// stack, in the dark editor scheme with labels leading. While shown it runs
// the layer editors' commit pipeline.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/EditListFeature.h"
#include "FeatureStore/Store.h"

class QAbstractButton;
class QMenu;

namespace pelora {

class ImageStackView;
class InputLayerView;
class BalanceLayerView;

class EditListView final : public QWidget {
 public:
  using Store = StoreView<EditListFeature::State, EditListFeature::Action>;
  explicit EditListView(Store store, QWidget* parent = nullptr);

  QAbstractButton* expansionButton() const { return expansion_; }
  // Which icon the button shows: true for the compress icon.
  bool showsCompress() const;
  QMenu* makeHeaderMenu();
  InputLayerView* inputRow() const { return inputRow_; }
  BalanceLayerView* balanceRow() const { return balanceRow_; }
  ImageStackView* imageStack() const { return imageStack_; }

 private:
  Store store_;
  QWidget* header_ = nullptr;
  QAbstractButton* expansion_ = nullptr;
  QWidget* compressIcon_ = nullptr;
  QWidget* expandIcon_ = nullptr;
  InputLayerView* inputRow_ = nullptr;
  BalanceLayerView* balanceRow_ = nullptr;
  ImageStackView* imageStack_ = nullptr;
  ObservationToken headerObservation_;
  ObservationToken rowsObservation_;
};

}  // namespace pelora
