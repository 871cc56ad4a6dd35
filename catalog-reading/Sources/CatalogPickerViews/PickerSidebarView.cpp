/*
 * Fills a tree model from scratch on each rebuild and reports the user's choice of a row through a
 * callback. A rebuild records which rows are open, clears the model, lets the source add its rows
 * through SidebarSections, appends the dates, then opens rows and selects again. While the code
 * itself changes the tree, isApplying_ is set, so the tree's signals are not taken for the user's
 * actions. What is open outlives the cleared model in openRows_ and, for closable sections, in
 * closableOpen_.
 */
#include "CatalogPickerViews/PickerSidebarView.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace pelora {

void SidebarSections::addRow(QStandardItem* row) { tree_.model_->appendRow(row); }

// Recorded as open, so each rebuild expands it.
QStandardItem* SidebarSections::addSection(const QString& title) {
  QStandardItem* section = makeSidebarSection(title);
  tree_.model_->appendRow(section);
  sections_.emplace_back(section, true);
  return section;
}

// The state is kept by title, so closable sections with the same title share it. Call it only
// within a rebuild, after openRows_ has recorded the old tree.
QStandardItem* SidebarSections::addClosableSection(const QString& title) {
  QStandardItem* section = makeSidebarSection(title);
  tree_.model_->appendRow(section);
  // What the tree showed counts over the signals, which a collapse during a
  // pending layout does not send.
  bool& isOpen = tree_.closableOpen_.try_emplace(title, true).first->second;
  // isOpen refers to the map's own entry, so this also corrects it: with true stored but the row
  // last seen closed, both become false. Without a record the stored value stands.
  isOpen = tree_.openRows_.wasOpen(*section).value_or(isOpen);
  sections_.emplace_back(section, isOpen);
  return section;
}

QWidget* SidebarSections::view() const { return &tree_; }

PickerSidebarTree::PickerSidebarTree(std::function<void(std::optional<QVariant>)> chosen, QWidget* parent)
    : QWidget(parent), tree_(new QTreeView(this)), model_(new QStandardItemModel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  tree_->setModel(model_);
  styleSidebarTree(tree_);
  // Connected after setModel, which gives the tree a new selection model.
  QObject::connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this, chosen = std::move(chosen)] {
                     if (isApplying_) return;
                     const QModelIndexList rows = tree_->selectionModel()->selectedIndexes();
                     if (rows.isEmpty()) return chosen(std::nullopt);
                     const QVariant tag = rows.first().data(SidebarRoles::tag);
                     // A row without a tag reports nothing, unlike a cleared selection, which
                     // reports none.
                     if (tag.isValid()) chosen(tag);
                   });
  QObject::connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) { sectionToggled(index, false); });
  QObject::connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) { sectionToggled(index, true); });
}

// Ignores rows that are not sections. A closable section has its new state stored, "Dates" is left
// as it is, and any other section is expanded again as soon as it collapses.
void PickerSidebarTree::sectionToggled(const QModelIndex& index, bool isOpen) {
  if (isApplying_ || !index.data(SidebarRoles::isSection).toBool()) return;
  const QString title = index.data(Qt::DisplayRole).toString();
  if (auto closable = closableOpen_.find(title); closable != closableOpen_.end()) closable->second = isOpen;
  else if (title != QStringLiteral("Dates") && !isOpen) tree_->expand(index);
}

void PickerSidebarTree::rebuild(const std::function<void(SidebarSections&)>& append, const std::vector<DateTreeRow>& years,
                                std::int64_t undatedPhotoCount, const QVariant& undatedTag,
                                const std::function<QVariant(const DateTreeItem&)>& dateTag,
                                const std::optional<QVariant>& selected) {
  isApplying_ = true;
  const int scrolled = tree_->verticalScrollBar()->value();
  // Must come before clear, which removes the rows it reads, and before append, whose closable
  // sections ask openRows_.
  openRows_.record(*tree_, *model_);
  model_->clear();
  SidebarSections sections(*this);
  append(sections);
  QStandardItem* dates = DateTreeSection::append(*model_, years, undatedPhotoCount, undatedTag, dateTag);
  // "Dates" stays as the user left it while it stays in the sidebar.
  sections.sections_.emplace_back(dates, openRows_.wasOpen(*dates).value_or(true));
  // Waits until append has returned, as a source fills a section after adding it. Sections marked
  // closed need no call, since new rows start collapsed.
  for (const auto& [section, isOpen] : sections.sections_)
    if (isOpen) tree_->expand(model_->indexFromItem(section));
  openRows_.reopenRows(*tree_, *model_);
  isApplying_ = false;
  // select sets and resets isApplying_ itself, so it comes after the rebuild's own use of the
  // flag.
  select(selected, false);
  // Comes last because the scroll range depends on the open rows; a value beyond a shorter range
  // is clamped.
  tree_->verticalScrollBar()->setValue(scrolled);
}

// Searches depth first, each row before its children, and the first match wins. An invalid tag
// would match the first row that has none.
QStandardItem* PickerSidebarTree::rowTagged(const QVariant& tag) const {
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

// Looks at top-level rows only.
QStandardItem* PickerSidebarTree::section(const QString& title) const {
  for (int i = 0; i < model_->rowCount(); ++i) {
    QStandardItem* item = model_->item(i);
    if (item->data(SidebarRoles::isSection).toBool() && item->text() == title) return item;
  }
  return nullptr;
}

// A tag that no row carries clears the selection, just as none does, and `chosen` is not called.
// Sections opened here do not reach closableOpen_, because sectionToggled returns early; the next
// rebuild picks them up through openRows_.
void PickerSidebarTree::select(const std::optional<QVariant>& tag, bool reveal) {
  isApplying_ = true;
  QStandardItem* target = tag ? rowTagged(*tag) : nullptr;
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
