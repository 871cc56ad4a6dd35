// A list model over an identified array of a store's state. Updates are
// diffed by id, so views keep selection and scroll position: removed ids
// are removed, new ids inserted, moved ids moved, and rows whose element
// changed report dataChanged.
//
// The diff costs O(n log n) in the number of rows, whatever the change. It
// runs in four steps, each leaving the model consistent for Qt:
//   1. removals, one signal per run of adjacent removed rows;
//   2. the order of the rows that stay: the longest run of them already in
//      order stays put; when at most `maximumSingleMoves` others are out of
//      place, each is moved on its own (rowsMoved), else the whole order
//      changes at once in one layout change that carries the persistent
//      indexes (selection, current row) to their rows' new places;
//   3. insertions, one signal per run of adjacent new rows;
//   4. dataChanged, one signal per run of adjacent changed rows.
// Steps 1 and 3 keep a gap in the row storage while they signal, so each
// row moves in memory at most once however many runs there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

  // Reorders moving at most this many rows one by one; more become one
  // layout change.
  static constexpr std::size_t maximumSingleMoves = 16;

  explicit IdentifiedListModel(Data data, QObject* parent = nullptr)
      : QAbstractListModel(parent), data_(std::move(data)) {}

  // Follows `projection(state) -> IdentifiedArray<T>` of a view; keep the
  // token as long as the model shows the store.
  template <class S, class A, class Projection>
  [[nodiscard]] ObservationToken bind(const StoreView<S, A>& view, Projection projection) {
    return view.observe(std::move(projection), [this](const IdentifiedArray<T>& elements) { setElements(elements); });
  }

  void setElements(const IdentifiedArray<T>& elements) {
    removeRowsNotIn(elements);
    reorderRowsAs(elements);
    insertRowsFrom(elements);
    updateRowsFrom(elements);
  }

  const T* element(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < count() ? &at(static_cast<std::size_t>(row)) : nullptr;
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(count());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const T* element = index.isValid() ? this->element(index.row()) : nullptr;
    return element ? data_(*element, role) : QVariant();
  }

 private:
  // Row `r` lives at storage index r before the gap and r + gapLength_ after it.
  std::size_t count() const { return rows_.size() - gapLength_; }
  const T& at(std::size_t row) const { return rows_[row < gapAt_ ? row : row + gapLength_]; }

  void removeRowsNotIn(const IdentifiedArray<T>& elements) {
    // From the end, so the gap grows towards the front: the rows kept
    // between two runs shift once, behind the gap.
    gapAt_ = rows_.size();
    gapLength_ = 0;
    for (std::size_t end = rows_.size(); end > 0;) {
      if (elements.contains(rows_[end - 1].id)) {
        --end;
        continue;
      }
      std::size_t first = end - 1;
      while (first > 0 && !elements.contains(rows_[first - 1].id)) --first;
      beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(end - 1));
      if (gapLength_ > 0)  // else the kept rows are already in place
        std::move_backward(rows_.begin() + static_cast<std::ptrdiff_t>(end),
                           rows_.begin() + static_cast<std::ptrdiff_t>(gapAt_),
                           rows_.begin() + static_cast<std::ptrdiff_t>(gapAt_ + gapLength_));
      gapLength_ += end - first;
      gapAt_ = first;
      endRemoveRows();
      end = first;
    }
    closeGap();
  }

  void reorderRowsAs(const IdentifiedArray<T>& elements) {
    const std::size_t n = rows_.size();
    if (n < 2) return;
    std::vector<std::size_t> target(n);  // each row's index in `elements`
    for (std::size_t row = 0; row < n; ++row) target[row] = *elements.indexOf(rows_[row].id);
    const std::vector<bool> staying = longestIncreasingRun(target);
    std::vector<std::size_t> outOfPlace;
    for (std::size_t row = 0; row < n; ++row)
      if (!staying[row]) outOfPlace.push_back(row);
    if (outOfPlace.empty()) return;
    if (outOfPlace.size() <= maximumSingleMoves) {
      moveRowsOneByOne(elements, target, outOfPlace);
      return;
    }
    // One layout change: sort the rows by target, then carry each
    // persistent index from its row's old place to its new one.
    std::vector<std::size_t> order(n);  // order[newRow] = oldRow
    for (std::size_t row = 0; row < n; ++row) order[row] = row;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return target[a] < target[b]; });
    std::vector<std::size_t> newRowOf(n);
    for (std::size_t newRow = 0; newRow < n; ++newRow) newRowOf[order[newRow]] = newRow;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<T> sorted;
    sorted.reserve(n);
    for (std::size_t oldRow : order) sorted.push_back(std::move(rows_[oldRow]));
    rows_ = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
      const std::size_t oldRow = static_cast<std::size_t>(index.row());
      to.push_back(oldRow < n ? this->index(static_cast<int>(newRowOf[oldRow]), index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

  // A few rows out of place: each goes, in the order of its target, right
  // after the staying row that precedes it in `elements`; rows placed so far
  // and the staying ones are then in order, so the last placement ends it.
  void moveRowsOneByOne(const IdentifiedArray<T>& elements, const std::vector<std::size_t>& target,
                        std::vector<std::size_t> outOfPlace) {
    std::vector<std::size_t> inTargetOrder(target);  // the targets of all rows, sorted
    std::sort(inTargetOrder.begin(), inTargetOrder.end());
    std::sort(outOfPlace.begin(), outOfPlace.end(),
              [&](std::size_t a, std::size_t b) { return target[a] < target[b]; });
    std::vector<std::size_t> movingTargets;
    for (std::size_t row : outOfPlace) movingTargets.push_back(target[row]);
    auto rowOf = [&](std::size_t targetIndex) {
      const auto& id = elements[targetIndex].id;
      std::size_t row = 0;
      while (!(rows_[row].id == id)) ++row;
      return row;
    };
    for (std::size_t moving : movingTargets) {
      const std::size_t from = rowOf(moving);
      const auto rank = static_cast<std::size_t>(
          std::lower_bound(inTargetOrder.begin(), inTargetOrder.end(), moving) - inTargetOrder.begin());
      // The row goes right after its predecessor in the new order, or first.
      const std::size_t destination = rank == 0 ? 0 : rowOf(inTargetOrder[rank - 1]) + 1;
      if (destination == from || destination == from + 1) continue;
      beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                    static_cast<int>(destination));
      const auto begin = rows_.begin();
      if (destination < from)
        std::rotate(begin + static_cast<std::ptrdiff_t>(destination), begin + static_cast<std::ptrdiff_t>(from),
                    begin + static_cast<std::ptrdiff_t>(from + 1));
      else
        std::rotate(begin + static_cast<std::ptrdiff_t>(from), begin + static_cast<std::ptrdiff_t>(from + 1),
                    begin + static_cast<std::ptrdiff_t>(destination));
      endMoveRows();
    }
  }

  void insertRowsFrom(const IdentifiedArray<T>& elements) {
    const std::size_t kept = rows_.size();
    if (kept == elements.size()) return;
    // The kept rows move to the back; the gap before them fills with the new
    // rows, front to back, passing kept rows forward as it reaches them.
    gapLength_ = elements.size() - kept;
    rows_.insert(rows_.begin(), gapLength_, elements[0]);
    gapAt_ = 0;
    // Rows before `i` are in place (`gapAt_ == i`); the next kept row is
    // the first behind the gap.
    for (std::size_t i = 0; i < elements.size() && gapLength_ > 0;) {
      if (gapAt_ + gapLength_ < rows_.size() && rows_[gapAt_ + gapLength_].id == elements[i].id) {
        rows_[gapAt_] = std::move(rows_[gapAt_ + gapLength_]);
        ++gapAt_;
        ++i;
        continue;
      }
      std::size_t last = i;
      while (last + 1 < elements.size() &&
             !(gapAt_ + gapLength_ < rows_.size() && rows_[gapAt_ + gapLength_].id == elements[last + 1].id))
        ++last;
      const std::size_t length = last - i + 1;
      beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(last));
      for (std::size_t k = 0; k < length; ++k) rows_[gapAt_ + k] = elements[i + k];
      gapAt_ += length;
      gapLength_ -= length;
      endInsertRows();
      i = last + 1;
    }
    closeGap();
  }

  void updateRowsFrom(const IdentifiedArray<T>& elements) {
    for (std::size_t row = 0; row < rows_.size();) {
      if (rows_[row] == elements[row]) {
        ++row;
        continue;
      }
      const std::size_t first = row;
      while (row < rows_.size() && !(rows_[row] == elements[row])) {
        rows_[row] = elements[row];
        ++row;
      }
      Q_EMIT dataChanged(index(static_cast<int>(first)), index(static_cast<int>(row - 1)));
    }
  }

  void closeGap() {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(gapAt_),
                rows_.begin() + static_cast<std::ptrdiff_t>(gapAt_ + gapLength_));
    gapAt_ = 0;
    gapLength_ = 0;
  }

  // Marks one longest strictly increasing subsequence of `values`
  // (patience sorting, O(n log n)).
  static std::vector<bool> longestIncreasingRun(const std::vector<std::size_t>& values) {
    std::vector<std::size_t> tails;                         // indexes of the smallest tail of each length
    std::vector<std::size_t> previous(values.size(), SIZE_MAX);
    for (std::size_t i = 0; i < values.size(); ++i) {
      auto place = std::lower_bound(tails.begin(), tails.end(), values[i],
                                    [&](std::size_t index, std::size_t value) { return values[index] < value; });
      if (place != tails.begin()) previous[i] = *(place - 1);
      if (place == tails.end())
        tails.push_back(i);
      else
        *place = i;
    }
    std::vector<bool> marked(values.size(), false);
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i]) marked[i] = true;
    return marked;
  }

  Data data_;
  std::vector<T> rows_;
  std::size_t gapAt_ = 0;
  std::size_t gapLength_ = 0;
};

}  // namespace pelora
