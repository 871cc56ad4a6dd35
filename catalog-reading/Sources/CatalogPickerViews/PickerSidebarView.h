// The sidebar of a picker source as a tree: the source's own rows and
// sections, then the date section. Each row is tagged with the JSON text of
// the item it selects. A rebuild keeps the rows and sections the user
// opened or closed. Choosing a row sends `selectionChanged` with its item;
// clearing the selection sends none.
//
// Sections are of three kinds: "Dates" opens and closes as the user likes;
// a section the source adds as closable does too, and keeps that across
// rebuilds (open until the user closes it); every other section stays open.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CatalogPicker/Shared/DateTree.h"
#include "CatalogPickerViews/DateTreeSection.h"
#include "Coding/Coding.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace pelora {

class PickerSidebarTree;

// Where a source puts what its sidebar shows above the dates, in order.
class SidebarSections {
 public:
  // A row at the top level, outside any section.
  void addRow(QStandardItem* row);
  // A section that stays open.
  QStandardItem* addSection(const QString& title);
  // A section the user may close.
  QStandardItem* addClosableSection(const QString& title);
  // The sidebar being built (for its style's colours).
  QWidget* view() const;

 private:
  friend class PickerSidebarTree;
  explicit SidebarSections(PickerSidebarTree& tree) : tree_(tree) {}

  PickerSidebarTree& tree_;
  // Each section, with whether the rebuild opens it.
  std::vector<std::pair<QStandardItem*, bool>> sections_;
};

// The tree of a picker sidebar, whatever its source's items are.
class PickerSidebarTree : public QWidget {
 public:
  QTreeView* tree() const { return tree_; }
  QStandardItemModel* model() const { return model_; }
  // The section header titled `title`, or null.
  QStandardItem* section(const QString& title) const;

 protected:
  // `chosen` gets the tag of the row the user chose, or none when the
  // selection was cleared.
  PickerSidebarTree(std::function<void(std::optional<QVariant>)> chosen, QWidget* parent);

  // Makes the model anew: `append` adds the source's rows and sections, then
  // the date section follows with `years`, `undatedPhotoCount` and the tags
  // of its rows; the row tagged `selected` is selected again.
  void rebuild(const std::function<void(SidebarSections&)>& append, const std::vector<DateTreeRow>& years,
               std::int64_t undatedPhotoCount, const QVariant& undatedTag,
               const std::function<QVariant(const DateTreeItem&)>& dateTag, const std::optional<QVariant>& selected);
  // The row tagged `tag`, or null.
  QStandardItem* rowTagged(const QVariant& tag) const;
  // Selects the row tagged `tag` (none: clears the selection); `reveal`
  // opens the rows above it, which a rebuild does not do, so that it keeps
  // the sections the user closed.
  void select(const std::optional<QVariant>& tag, bool reveal = true);

 private:
  friend class SidebarSections;
  void sectionToggled(const QModelIndex& index, bool isOpen);

  QTreeView* tree_;
  QStandardItemModel* model_;
  bool isApplying_ = false;
  // Whether each closable section is open; lasts as long as the view.
  std::map<QString, bool> closableOpen_;
  // The rows the user opened, and whether "Dates" is.
  SidebarOpenRows openRows_;
};

// The sidebar over a source's sidebar feature, whose state holds the
// `selection` and the date rows (`years`, `undatedPhotoCount`); `append`
// adds the source's rows and sections of a state.
template <class Sidebar>
class PickerSidebarView : public PickerSidebarTree {
 public:
  using State = typename Sidebar::State;
  using Action = typename Sidebar::Action;
  using Store = StoreView<State, Action>;
  using Item = typename decltype(State::selection)::value_type;
  using Append = void (*)(SidebarSections& sections, const State& state);

  PickerSidebarView(Store store, Append append, QWidget* parent);

  // The row carrying `item`, or null.
  QStandardItem* row(const Item& item) const { return rowTagged(tagOf(item)); }
  // The tag of the rows of `item`.
  static QVariant tagOf(const Item& item) { return QString::fromStdString(encodeJSON(item)); }

 private:
  Store store_;
  Append append_;
  WidgetBindings bindings_;
};

template <class Sidebar>
PickerSidebarView<Sidebar>::PickerSidebarView(Store store, Append append, QWidget* parent)
    : PickerSidebarTree(
          [this](std::optional<QVariant> tag) {
            std::optional<Item> item;
            if (tag) {
              try {
                item = decodeJSON<Item>(tag->toString().toStdString());
              } catch (const std::exception&) {
                return;
              }
            }
            store_.send(typename Sidebar::selectionChanged{item});
          },
          parent),
      store_(std::move(store)),
      append_(append) {
  // Everything but the selection: a new value rebuilds the rows.
  const auto shown = [](const State& s) {
    State rows = s;
    rows.selection.reset();
    return rows;
  };
  bindings_.observe(store_, this, shown, [this](PickerSidebarTree*, const State&) {
    const State& state = store_.state();
    rebuild([&](SidebarSections& sections) { append_(sections, state); }, state.years, state.undatedPhotoCount,
            tagOf(Item::undated()), [](const DateTreeItem& item) { return tagOf(Item::date(item)); },
            state.selection ? std::optional<QVariant>(tagOf(*state.selection)) : std::nullopt);
  });
  bindings_.observe(store_, this, [](const State& s) { return s.selection; },
                    [this](PickerSidebarTree*, const std::optional<Item>& item) {
                      select(item ? std::optional<QVariant>(tagOf(*item)) : std::nullopt);
                    });
}

}  // namespace pelora
