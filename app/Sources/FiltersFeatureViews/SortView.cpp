/*
 * Fills the sort menu and ties its check marks to the store. Choosing an entry first puts the
 * marks back to the stored sort and then sends the wish; the binding moves the marks once the
 * state has changed. The menu therefore never shows a sort the store did not take.
 */
#include "FiltersFeatureViews/SortView.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <array>
#include <tuple>

#include "FiltersFeatureViews/MenuButton.h"

namespace pelora {

namespace {

// The menu order; orders_[i] is always the entry for kSortOrders[i], and both loops over the marks
// rely on it.
constexpr std::array kSortOrders = {WorkingSetSort::originalDateTime, WorkingSetSort::importOrder,
                                    WorkingSetSort::originalFileName, WorkingSetSort::rating};

}  // namespace

SortView::SortView(Store store, QWidget* parent) : QWidget(parent) {
  setObjectName("SortView");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  button_ = new SymbolMenuButton(FilterSymbol::arrowUpArrowDown, this);
  button_->setAccessibleName(QStringLiteral("Sort"));
  row->addWidget(button_);

  menu_ = new QMenu(button_);
  menu_->addSection(QStringLiteral("Sort By"));
  group_ = new QActionGroup(menu_);
  group_->setExclusive(true);
  for (WorkingSetSort order : kSortOrders) {
    const std::string_view text = title(order);
    QAction* action = menu_->addAction(QString::fromUtf8(text.data(), qsizetype(text.size())));
    action->setCheckable(true);
    group_->addAction(action);
    connect(action, &QAction::triggered, action, [this, store, order] {
      // The marks show what is stored; the observed change moves them.
      const WorkingSetSort stored = store.state().sortOrder();
      // Qt has already checked the clicked entry by now. setChecked emits toggled but not
      // triggered, so this does not call the handler again.
      for (std::size_t i = 0; i < kSortOrders.size(); ++i) orders_[i]->setChecked(kSortOrders[i] == stored);
      store.send(SortFeature::sortOrderChanged{order});
    });
    orders_.push_back(action);
  }
  menu_->addSeparator();
  reverse_ = menu_->addAction(QStringLiteral("Reverse Order"));
  reverse_->setCheckable(true);
  connect(reverse_, &QAction::triggered, reverse_, [this, store](bool on) {
    // Qt flips the mark before the signal. If the order was not reversed, on arrives as true, the
    // mark returns to false, and true is sent to the store.
    reverse_->setChecked(!on);
    store.send(SortFeature::sortInvertChanged{on});
  });
  button_->setMenu(menu_);

  bindings_.observe(
      store, this,
      [](const SortFeature::State& s) { return std::tuple(s.sortOrder(), s.sortInvert(), s.isFixed(), s.helpText()); },
      [](SortView* view, const std::tuple<WorkingSetSort, bool, bool, std::string>& shown) {
        const auto& [order, invert, fixed, help] = shown;
        for (std::size_t i = 0; i < kSortOrders.size(); ++i) {
          view->orders_[i]->setChecked(kSortOrders[i] == order);
          view->orders_[i]->setEnabled(!fixed);
        }
        view->reverse_->setChecked(invert);
        view->reverse_->setEnabled(!fixed);
        view->button_->setEnabled(!fixed);
        view->button_->setToolTip(QString::fromStdString(help));
        view->button_->update();
      });
}

}  // namespace pelora
