/*
 * Turns the folder sidebar's state into rows of a Qt item model. The constructor hands
 * appendFolderSections to the base class as a function pointer, and each row carries a tag made
 * from its FolderSidebarItem, which identifies what the row selects.
 */
#include "CatalogPickerViews/Folder/FolderSidebarView.h"

#include <QStandardItem>

namespace pelora {

namespace {

QVariant folderTagOf(const FolderSidebarItem& item) { return FolderSidebarView::tagOf(item); }

QStandardItem* folderRow(const FolderNode& node) {
  // An empty relative path is the root folder itself, so its row selects all photos instead of a
  // subfolder.
  const FolderSidebarItem item = node.relativePath.empty() ? FolderSidebarItem::all()
                                                           : FolderSidebarItem::folder(node.relativePath);
  QStandardItem* row = makeSidebarRow(QString::fromStdString(node.name), "folder", node.photoCount, folderTagOf(item));
  // No badge for a folder without photos.
  if (node.photoCount == 0) row->setData(QVariant(), SidebarRoles::count);
  // Recurses through the whole tree; appendRow gives the parent row ownership of the child.
  for (const auto& child : node.children) row->appendRow(folderRow(child));
  return row;
}

QStandardItem* ratingRow(const FolderCatalog::RatingCount& entry) {
  const FolderSidebarItem item = FolderSidebarItem::rating(entry.rating);
  // 0 and -1 cannot be written as a number of stars, so they get names. Other ratings repeat the
  // star character: 3 gives three stars, and no icon is named.
  if (entry.rating == 0) return makeSidebarRow(QStringLiteral("Unrated"), "star", entry.photoCount, folderTagOf(item));
  if (entry.rating == -1) return makeSidebarRow(QStringLiteral("Rejected"), "star.slash", entry.photoCount, folderTagOf(item));
  return makeSidebarRow(QString(int(entry.rating), QChar(0x2605)), "", entry.photoCount, folderTagOf(item));
}

void appendFolderSections(SidebarSections& sections, const FolderSidebarFeature::State& state) {
  QStandardItem* folders = sections.addClosableSection(QStringLiteral("Folders"));
  for (const auto& node : state.folders) folders->appendRow(folderRow(node));
  if (state.showsRatings()) {
    QStandardItem* ratings = sections.addSection(QStringLiteral("Ratings"));
    for (const auto& entry : state.ratings) ratings->appendRow(ratingRow(entry));
  }
}

}  // namespace

template class PickerSidebarView<FolderSidebarFeature>;

FolderSidebarView::FolderSidebarView(Store store, QWidget* parent)
    : PickerSidebarView(std::move(store), &appendFolderSections, parent) {}

}  // namespace pelora
