// A list model over an identified array of a store's state. Updates are
// diffed by id, so views keep selection and scroll position: removed ids
// are removed, new ids inserted, moved ids moved, and rows whose element
// changed report dataChanged.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QVariant>

#include "Coding/IdentifiedArray.h"
#include "FeatureStore/Store.h"

namespace pelora {

template <class T>
class IdentifiedListModel : public QAbstractListModel {
 public:
  // `data(element, role)` answers what a view shows for a row.
  using Data = std::function<QVariant(const T&, int role)>;

  explicit IdentifiedListModel(Data data, QObject* parent = nullptr)
      : QAbstractListModel(parent), data_(std::move(data)) {}

  // Follows `projection(state) -> IdentifiedArray<T>` of a view; keep the
  // token as long as the model shows the store.
  template <class S, class A, class Projection>
  [[nodiscard]] ObservationToken bind(const StoreView<S, A>& view, Projection projection) {
    return view.observe(std::move(projection), [this](const IdentifiedArray<T>& elements) { setElements(elements); });
  }

  void setElements(const IdentifiedArray<T>& elements) {
    // Rows whose id went away, from the end, in runs.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
      if (elements.contains(rows_[static_cast<std::size_t>(i)].id)) {
        --i;
        continue;
      }
      int first = i;
      while (first > 0 && !elements.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
      beginRemoveRows(QModelIndex(), first, i);
      rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
      endRemoveRows();
      i = first - 1;
    }
    // Then the new order, row by row: keep, move up, or insert.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const T& wanted = elements[i];
      if (i < rows_.size() && rows_[i].id == wanted.id) {
        update(i, wanted);
        continue;
      }
      std::size_t found = i + 1;
      while (found < rows_.size() && !(rows_[found].id == wanted.id)) ++found;
      if (found < rows_.size()) {
        beginMoveRows(QModelIndex(), static_cast<int>(found), static_cast<int>(found), QModelIndex(),
                      static_cast<int>(i));
        T moved = std::move(rows_[found]);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(found));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(moved));
        endMoveRows();
        update(i, wanted);
      } else {
        beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), wanted);
        endInsertRows();
      }
    }
  }

  const T* element(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const T* element = index.isValid() ? this->element(index.row()) : nullptr;
    return element ? data_(*element, role) : QVariant();
  }

 private:
  void update(std::size_t row, const T& wanted) {
    if (rows_[row] == wanted) return;
    rows_[row] = wanted;
    const auto at = index(static_cast<int>(row));
    Q_EMIT dataChanged(at, at);
  }

  Data data_;
  std::vector<T> rows_;
};

}  // namespace pelora
