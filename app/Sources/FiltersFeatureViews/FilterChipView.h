// A facet's chip over its chip feature, and its toggle in the filter menu.
// The template only translates between the facet's values and the chip's
// option positions; the widgets are FilterChip's.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <set>
#include <utility>
#include <vector>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "FiltersFeature/FilterChipFeature.h"
#include "FiltersFeatureViews/FilterChip.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

inline QString qText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Holds the chip and hides itself while the facet is off.
class FilterChipViewBase : public QWidget {
 public:
  FilterChip* chip() const { return chip_; }

 protected:
  FilterChipViewBase(FilterField field, ChipActions actions, QWidget* parent);
  void display(bool isEnabled, ChipContent content);
  WidgetBindings bindings_;

 private:
  FilterChip* chip_;
};

template <class Facet>
class FilterChipView : public FilterChipViewBase {
 public:
  using Feature = FilterChipFeature<Facet>;
  using Store = StoreView<typename Feature::State, typename Feature::Action>;

  explicit FilterChipView(Store store, QWidget* parent = nullptr)
      : FilterChipViewBase(Facet::filterField, actions(store), parent) {
    bindings_.observe(
        store, this, [](const typename Feature::State& s) { return std::pair(s.isEnabled(), content(s)); },
        [](FilterChipView* view, const std::pair<bool, ChipContent>& shown) { view->display(shown.first, shown.second); });
  }

  static ChipContent content(const typename Feature::State& state) {
    const auto selection = state.selection();
    ChipContent content;
    int position = 0;
    for (const auto& option : state.options()) {
      content.options.push_back({QString::fromStdString(option.title),
                                 option.section ? std::optional(QString::fromStdString(*option.section)) : std::nullopt,
                                 option.count});
      if (selection.contains(option.value)) content.selected.insert(position);
      ++position;
    }
    content.selectionCount = int(selection.size());
    content.isFixed = state.isFixed();
    return content;
  }

 private:
  static ChipActions actions(const Store& store) {
    return ChipActions{
        [store](const std::set<int>& positions) {
          const auto options = store.state().options();
          std::set<typename Facet::Value> values;
          for (int p : positions)
            if (p >= 0 && p < int(options.size())) values.insert(options[std::size_t(p)].value);
          store.send(typename Feature::selectionChanged{std::move(values)});
        },
        [store] { return store.send(typename Feature::popoverTask{}); },
        [store] { store.send(typename Feature::menuItemToggled{false}); }};
  }
};

// A checkable entry titled with the facet's name: on while the facet's
// chip is on the bar; switching it adds or removes the chip.
template <class Facet>
QAction* addFilterMenuToggle(QMenu* menu, const StoreView<typename FilterChipFeature<Facet>::State,
                                                         typename FilterChipFeature<Facet>::Action>& store,
                             WidgetBindings& bindings) {
  using Feature = FilterChipFeature<Facet>;
  QAction* toggle = menu->addAction(qText(title(Facet::filterField)));
  toggle->setCheckable(true);
  bindings.observe(store, toggle, [](const typename Feature::State& s) { return s.isEnabled(); },
                   [](QAction* action, bool on) { action->setChecked(on); });
  QObject::connect(toggle, &QAction::triggered, toggle, [store, toggle](bool on) {
    // The mark shows what is stored: Qt's flip is undone, and the stored
    // change, once observed, moves it (a refused write leaves it as it was).
    toggle->setChecked(!on);
    store.send(typename Feature::menuItemToggled{on});
  });
  return toggle;
}

}  // namespace pelora
