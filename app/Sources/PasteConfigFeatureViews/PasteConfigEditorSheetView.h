// The content of the sheet that chooses which parts of an edit are pasted:
// one check box per part, then Cancel and Save. Each box writes the shared
// configuration at once; Cancel puts back what the sheet opened with.
#pragma once

#include <vector>

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "PasteConfigFeature/PasteConfigEditorFeature.h"

class QCheckBox;
class QPushButton;

namespace pelora {

class PasteConfigEditorSheetView : public QWidget {
 public:
  using Store = StoreView<PasteConfigEditorFeature::State, PasteConfigEditorFeature::Action>;
  explicit PasteConfigEditorSheetView(Store store, QWidget* parent = nullptr);

  // In the order of `EditingScope::allCases()`.
  const std::vector<QCheckBox*>& checkBoxes() const { return boxes_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* saveButton() const { return save_; }

 private:
  Store store_;
  std::vector<QCheckBox*> boxes_;
  QPushButton* cancel_;
  QPushButton* save_;
  WidgetBindings bindings_;
};

}  // namespace pelora
