#include "CatalogPickerViews/Folder/FolderSidebarView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <tuple>

#include "CatalogPickerViews/DateTreeSection.h"

namespace pelora {

namespace {


QVariant folderTagOf(const FolderSidebarItem& item) { return QString::fromStdString(encodeJSON(item)); }

QStandardItem* folderRow(const FolderNode& node) {
  const FolderSidebarItem item = node.relativePath.empty() ? FolderSidebarItem::all()
                                                           : FolderSidebarItem::folder(node.relativePath);
  QStandardItem* row = makeSidebarRow(QString::fromStdString(node.name), "folder", node.photoCount, folderTagOf(item));
  // No badge for a folder without photos.
  if (node.photoCount == 0) row->setData(QVariant(), SidebarRoles::count);
  for (const auto& child : node.children) row->appendRow(folderRow(child));
  return row;
}

QStandardItem* ratingRow(const FolderCatalog::RatingCount& entry) {
  const FolderSidebarItem item = FolderSidebarItem::rating(entry.rating);
  if (entry.rating == 0) return makeSidebarRow(QStringLiteral("Unrated"), "star", entry.photoCount, folderTagOf(item));
  if (entry.rating == -1) return makeSidebarRow(QStringLiteral("Rejected"), "star.slash", entry.photoCount, folderTagOf(item));
  return makeSidebarRow(QString(int(entry.rating), QChar(0x2605)), "", entry.photoCount, folderTagOf(item));
}

// Everything but the selection: a new value rebuilds the rows.
auto shownFolderSidebar(const FolderSidebarFeature::State& s) { return std::make_tuple(s.rootName, s.folders, s.ratings, s.years, s.undatedPhotoCount); }

}  // namespace

FolderSidebarView::FolderSidebarView(FolderSidebarStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), tree_(new QTreeView(this)), model_(new QStandardItemModel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  tree_->setModel(model_);
  styleSidebarTree(tree_);
  QObject::connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (isApplying_) return;
    const QModelIndexList chosen = tree_->selectionModel()->selectedIndexes();
    std::optional<FolderSidebarItem> item;
    if (!chosen.isEmpty()) {
      const QVariant tag = chosen.first().data(SidebarRoles::tag);
      if (!tag.isValid()) return;
      try {
        item = decodeJSON<FolderSidebarItem>(tag.toString().toStdString());
      } catch (const std::exception&) {
        return;
      }
    }
    store_.send(FolderSidebarFeature::selectionChanged{item});
  });
  // "Ratings" cannot be closed; "Folders" keeps what the user chose.
  QObject::connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (isApplying_ || !index.data(SidebarRoles::isSection).toBool()) return;
    const QString title = index.data(Qt::DisplayRole).toString();
    if (title == QStringLiteral("Ratings")) tree_->expand(index);
    else if (title == QStringLiteral("Folders")) isFoldersExpanded_ = false;
  });
  QObject::connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (isApplying_ || !index.data(SidebarRoles::isSection).toBool()) return;
    if (index.data(Qt::DisplayRole).toString() == QStringLiteral("Folders")) isFoldersExpanded_ = true;
  });
  bindings_.observe(store_, this, shownFolderSidebar, [this](FolderSidebarView*, const auto&) { rebuild(store_.state()); });
  bindings_.observe(store_, this, [](const FolderSidebarFeature::State& s) { return s.selection; },
                    [this](FolderSidebarView*, const std::optional<FolderSidebarItem>& item) { select(item); });
}

void FolderSidebarView::rebuild(const FolderSidebarFeature::State& state) {
  isApplying_ = true;
  const int scrolled = tree_->verticalScrollBar()->value();
  openRows_.record(*tree_, *model_);
  model_->clear();
  QStandardItem* folders = makeSidebarSection(QStringLiteral("Folders"));
  for (const auto& node : state.folders) folders->appendRow(folderRow(node));
  model_->appendRow(folders);
  // What the tree showed counts over the signals, which a collapse during a
  // pending layout does not send.
  isFoldersExpanded_ = openRows_.wasOpen(*folders).value_or(isFoldersExpanded_);
  if (isFoldersExpanded_) tree_->expand(model_->indexFromItem(folders));
  if (state.showsRatings()) {
    QStandardItem* ratings = makeSidebarSection(QStringLiteral("Ratings"));
    for (const auto& entry : state.ratings) ratings->appendRow(ratingRow(entry));
    model_->appendRow(ratings);
    tree_->expand(model_->indexFromItem(ratings));
  }
  QStandardItem* dates =
      DateTreeSection::append(*model_, state.years, state.undatedPhotoCount, folderTagOf(FolderSidebarItem::undated()),
                              [](const DateTreeItem& item) { return folderTagOf(FolderSidebarItem::date(item)); });
  if (openRows_.wasOpen(*dates).value_or(true)) tree_->expand(model_->indexFromItem(dates));
  openRows_.reopenRows(*tree_, *model_);
  isApplying_ = false;
  select(state.selection, false);
  tree_->verticalScrollBar()->setValue(scrolled);
}

QStandardItem* FolderSidebarView::row(const FolderSidebarItem& item) const {
  const QVariant tag = folderTagOf(item);
  std::function<QStandardItem*(QStandardItem*)> find = [&](QStandardItem* parent) -> QStandardItem* {
    for (int i = 0; i < parent->rowCount(); ++i) {
      QStandardItem* child = parent->child(i);
      if (child->data(SidebarRoles::tag) == tag) return child;
      if (QStandardItem* found = find(child)) return found;
    }
    return nullptr;
  };
  return find(model_->invisibleRootItem());
}

void FolderSidebarView::select(const std::optional<FolderSidebarItem>& item, bool reveal) {
  isApplying_ = true;
  QStandardItem* target = item ? row(*item) : nullptr;
  if (target) {
    // Open the rows above it, so the selection is seen.
    if (reveal)
      for (QStandardItem* parent = target->parent(); parent; parent = parent->parent())
        tree_->expand(model_->indexFromItem(parent));
    // Making a row current scrolls to it, and the tree's scrolling opens
    // the rows above it.
    const bool scrolls = tree_->hasAutoScroll();
    tree_->setAutoScroll(reveal && scrolls);
    tree_->selectionModel()->setCurrentIndex(model_->indexFromItem(target), QItemSelectionModel::ClearAndSelect);
    tree_->setAutoScroll(scrolls);
  } else {
    tree_->selectionModel()->clearSelection();
  }
  isApplying_ = false;
}

}  // namespace pelora
