#include "CatalogPickerViews/Folder/FolderPickerSheetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "CatalogPickerViews/ResizableSheet.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"

namespace pelora {

using F = FolderPickerFeature;

FolderPickerSheetView::FolderPickerSheetView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("FolderPickerSheetView");
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(QString::fromStdString(store_.state().name), this);
  title_->setFont(catalogPickerHeadlineFont());
  layout->addWidget(title_);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  addButton_ = new QPushButton(QStringLiteral("Add"), this);
  addButton_->setDefault(true);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(addButton_);
  layout->addLayout(buttons);
  bindings_.clicked(cancelButton_, store_, F::Action{F::cancelButtonTapped{}});
  bindings_.clicked(addButton_, store_, F::Action{F::addButtonTapped{}});
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, cancelButton_, &QAbstractButton::click);
  resizableSheet(this, kPickerSheetMinimumSize, kPickerSheetIdealSize);
}

}  // namespace pelora
