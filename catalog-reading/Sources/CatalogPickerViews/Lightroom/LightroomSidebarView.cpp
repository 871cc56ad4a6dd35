#include "CatalogPickerViews/Lightroom/LightroomSidebarView.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <tuple>

#include "CatalogPickerViews/DateTreeSection.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"

namespace pelora {

namespace {

using Kind = LightroomCatalog::Collection::Kind;

QVariant collectionTagOf(const LightroomSidebarItem& item) { return QString::fromStdString(encodeJSON(item)); }
QString sidebarText(const std::string& text) { return QString::fromStdString(text); }

std::string sidebarRootTitle(const LightroomCatalog::Root& root) {
  if (!root.name.empty()) return root.name;
  std::string path = root.absolutePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

QStandardItem* collectionRow(const LightroomCollectionNode& node) {
  const auto& collection = node.collection;
  QStandardItem* row = nullptr;
  const QVariant tag = collectionTagOf(LightroomSidebarItem::collection(collection.id));
  switch (collection.kind) {
    case Kind::quickCollection:
      row = makeSidebarRow(QStringLiteral("Quick Collection"), "plus.rectangle", collection.photoCount, tag);
      break;
    case Kind::collectionSet:
      row = makeSidebarRow(sidebarText(collection.name), "inset.filled.rectangle.on.rectangle", collection.photoCount, tag);
      break;
    case Kind::collection:
      row = makeSidebarRow(sidebarText(collection.name), "rectangle.on.rectangle", collection.photoCount, tag);
      break;
  }
  for (const auto& child : node.children) row->appendRow(collectionRow(child));
  return row;
}

// A zero count shows no badge.
QStandardItem* counted(QStandardItem* row, std::int64_t count) {
  if (count == 0) row->setData(QVariant(), SidebarRoles::count);
  return row;
}

auto shownLightroomSidebar(const LightroomSidebarFeature::State& s) {
  return std::make_tuple(s.roots, s.collections, s.years, s.photoCounts, s.undatedPhotoCount);
}

}  // namespace

QColor lightroomColorLabelColor(const std::string& label) {
  const auto known = lightroomColorLabel(label);
  if (!known) return QColor(142, 142, 147);
  switch (*known) {
    case LightroomColorLabel::red: return QColor(255, 59, 48);
    case LightroomColorLabel::yellow: return QColor(255, 204, 0);
    case LightroomColorLabel::green: return QColor(40, 205, 65);
    case LightroomColorLabel::blue: return QColor(0, 122, 255);
    case LightroomColorLabel::purple: return QColor(175, 82, 222);
  }
  return QColor(142, 142, 147);
}

LightroomSidebarView::LightroomSidebarView(LightroomSidebarStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), tree_(new QTreeView(this)), model_(new QStandardItemModel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  tree_->setModel(model_);
  styleSidebarTree(tree_);
  QObject::connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (isApplying_) return;
    const QModelIndexList chosen = tree_->selectionModel()->selectedIndexes();
    std::optional<LightroomSidebarItem> item;
    if (!chosen.isEmpty()) {
      const QVariant tag = chosen.first().data(SidebarRoles::tag);
      if (!tag.isValid()) return;
      try {
        item = decodeJSON<LightroomSidebarItem>(tag.toString().toStdString());
      } catch (const std::exception&) {
        return;
      }
    }
    store_.send(LightroomSidebarFeature::selectionChanged{item});
  });
  // Only "Folders", "Collections" and "Dates" close; the others stay open.
  auto remember = [this](const QModelIndex& index, bool isOpen) {
    if (isApplying_ || !index.data(SidebarRoles::isSection).toBool()) return;
    const QString title = index.data(Qt::DisplayRole).toString();
    if (title == QStringLiteral("Folders")) isFoldersExpanded_ = isOpen;
    else if (title == QStringLiteral("Collections")) isCollectionsExpanded_ = isOpen;
    else if (title != QStringLiteral("Dates") && !isOpen) tree_->expand(index);
  };
  QObject::connect(tree_, &QTreeView::collapsed, this, [remember](const QModelIndex& index) { remember(index, false); });
  QObject::connect(tree_, &QTreeView::expanded, this, [remember](const QModelIndex& index) { remember(index, true); });
  bindings_.observe(store_, this, shownLightroomSidebar, [this](LightroomSidebarView*, const auto&) { rebuild(store_.state()); });
  bindings_.observe(store_, this, [](const LightroomSidebarFeature::State& s) { return s.selection; },
                    [this](LightroomSidebarView*, const std::optional<LightroomSidebarItem>& item) { select(item); });
}

void LightroomSidebarView::rebuild(const LightroomSidebarFeature::State& state) {
  isApplying_ = true;
  const int scrolled = tree_->verticalScrollBar()->value();
  openRows_.record(*tree_, *model_);
  model_->clear();
  const QColor warning = qColor(catalogPickerStyles(this).warning);
  model_->appendRow(counted(makeSidebarRow(QStringLiteral("All Photographs"), "photo", state.totalPhotoCount(),
                                           collectionTagOf(LightroomSidebarItem::all())),
                            state.totalPhotoCount()));
  auto addSection = [&](const QString& title, bool isOpen) {
    QStandardItem* section = makeSidebarSection(title);
    model_->appendRow(section);
    return std::make_pair(section, isOpen);
  };
  std::vector<std::pair<QStandardItem*, bool>> sections;
  if (!state.roots.empty()) {
    QStandardItem* folders = addSection(QStringLiteral("Folders"), true).first;
    // What the tree showed counts over the signals, which a collapse during
    // a pending layout does not send.
    isFoldersExpanded_ = openRows_.wasOpen(*folders).value_or(isFoldersExpanded_);
    for (const auto& location : state.roots) {
      const auto counted_ = state.photoCounts.roots.find(location.root.id);
      const std::int64_t count = counted_ == state.photoCounts.roots.end() ? 0 : counted_->second;
      QStandardItem* row = counted(makeSidebarRow(sidebarText(sidebarRootTitle(location.root)),
                                                  location.isAvailable ? "folder" : "exclamationmark.triangle", count,
                                                  collectionTagOf(LightroomSidebarItem::root(location.root.id))),
                                   count);
      if (!location.isAvailable) row->setData(warning, Qt::ForegroundRole);
      row->setToolTip(sidebarText(location.location.path()));
      folders->appendRow(row);
    }
    sections.emplace_back(folders, isFoldersExpanded_);
  }
  {
    QStandardItem* collections = addSection(QStringLiteral("Collections"), true).first;
    isCollectionsExpanded_ = openRows_.wasOpen(*collections).value_or(isCollectionsExpanded_);
    for (const auto& node : state.collections) collections->appendRow(collectionRow(node));
    sections.emplace_back(collections, isCollectionsExpanded_);
  }
  if (const auto flags = state.flagCounts(); !flags.empty()) {
    auto section = addSection(QStringLiteral("Flags"), true);
    for (const auto& [flag, count] : flags) {
      const bool picked = flag == LightroomCatalog::Flag::picked;
      section.first->appendRow(counted(makeSidebarRow(picked ? QStringLiteral("Picked") : QStringLiteral("Rejected"),
                                                      picked ? "flag.fill" : "flag.slash", count,
                                                      collectionTagOf(LightroomSidebarItem::flag(flag))),
                                       count));
    }
    sections.push_back(section);
  }
  if (const auto ratings = state.ratingCounts(); !ratings.empty()) {
    auto section = addSection(QStringLiteral("Ratings"), true);
    for (const auto& [rating, count] : ratings)
      section.first->appendRow(counted(
          makeSidebarRow(QString(int(rating), QChar(0x2605)), "star", count, collectionTagOf(LightroomSidebarItem::rating(rating))),
          count));
    sections.push_back(section);
  }
  if (const auto labels = state.colorLabelCounts(); !labels.empty()) {
    auto section = addSection(QStringLiteral("Colors"), true);
    for (const auto& [label, count] : labels) {
      QStandardItem* row =
          counted(makeSidebarRow(sidebarText(label), "circle.fill", count, collectionTagOf(LightroomSidebarItem::colorLabel(label))), count);
      row->setData(lightroomColorLabelColor(label), Qt::ForegroundRole);
      section.first->appendRow(row);
    }
    sections.push_back(section);
  }
  QStandardItem* dates =
      DateTreeSection::append(*model_, state.years, state.undatedPhotoCount, collectionTagOf(LightroomSidebarItem::undated()),
                              [](const DateTreeItem& item) { return collectionTagOf(LightroomSidebarItem::date(item)); });
  // "Dates" stays as the user left it while it stays in the sidebar.
  sections.emplace_back(dates, openRows_.wasOpen(*dates).value_or(true));
  for (const auto& [section, isOpen] : sections)
    if (isOpen) tree_->expand(model_->indexFromItem(section));
  openRows_.reopenRows(*tree_, *model_);
  isApplying_ = false;
  select(state.selection, false);
  tree_->verticalScrollBar()->setValue(scrolled);
}

QStandardItem* LightroomSidebarView::row(const LightroomSidebarItem& item) const {
  const QVariant tag = collectionTagOf(item);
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

QStandardItem* LightroomSidebarView::section(const QString& title) const {
  for (int i = 0; i < model_->rowCount(); ++i) {
    QStandardItem* item = model_->item(i);
    if (item->data(SidebarRoles::isSection).toBool() && item->text() == title) return item;
  }
  return nullptr;
}

void LightroomSidebarView::select(const std::optional<LightroomSidebarItem>& item, bool reveal) {
  isApplying_ = true;
  QStandardItem* target = item ? row(*item) : nullptr;
  if (target) {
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
