#include "CatalogPickerViews/Lightroom/LightroomPickerSheetView.h"

#include <QVBoxLayout>

#include "CatalogPickerViews/Lightroom/LightroomPickerView.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/ResizableSheet.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"

namespace pelora {

LightroomPickerSheetView::LightroomPickerSheetView(Store store, QWidget* parent) : QWidget(parent) {
  setObjectName("LightroomPickerSheetView");
  styleCatalogPicker(this, CatalogPickerStyles::standard());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  picker_ = new LightroomPickerView(std::move(store), this);
  layout->addWidget(picker_);
  resizableSheet(this, kPickerSheetMinimumSize, kPickerSheetIdealSize);
}

QPushButton* LightroomPickerSheetView::addButton() const { return picker_->actionBar()->addButton(); }
QPushButton* LightroomPickerSheetView::cancelButton() const { return picker_->actionBar()->cancelButton(); }

}  // namespace pelora
