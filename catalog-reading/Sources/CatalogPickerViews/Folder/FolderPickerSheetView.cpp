#include "CatalogPickerViews/Folder/FolderPickerSheetView.h"

#include <QVBoxLayout>

#include "CatalogPickerViews/Folder/FolderPickerView.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/ResizableSheet.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"

namespace pelora {

FolderPickerSheetView::FolderPickerSheetView(Store store, QWidget* parent) : QWidget(parent) {
  setObjectName("FolderPickerSheetView");
  styleCatalogPicker(this, CatalogPickerStyles::standard());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  picker_ = new FolderPickerView(std::move(store), this);
  layout->addWidget(picker_);
  resizableSheet(this, kPickerSheetMinimumSize, kPickerSheetIdealSize);
}

QPushButton* FolderPickerSheetView::addButton() const { return picker_->actionBar()->addButton(); }
QPushButton* FolderPickerSheetView::cancelButton() const { return picker_->actionBar()->cancelButton(); }

}  // namespace pelora
