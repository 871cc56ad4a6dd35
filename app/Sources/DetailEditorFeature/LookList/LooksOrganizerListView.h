// The organised list of looks: the header "More Looks" (its chevron and a
// click fold and unfold the list; its menu offers "New Look") and, unfolded,
// one row per look without shortcut in list order, then the looks whose
// shortcut the number row does not offer (`six` to `nine` when it is split),
// then an insertion line and a 50-point landing area for drops at the end.
//
// A drop goes before the row under the pointer (each row's frame includes
// the insertion line above it) or, at or below the last row, at the end; a
// folded list takes every drop at the end. The looks of hidden shortcuts
// are listed but are no targets, nor is the header of an unfolded list with
// rows. A row of the list moves by `move` (its index to the drop's), a look
// from a slot comes in by `setPositionFromDrop` (and so loses its
// shortcut), and dropped documents come in one `importLookDocumentFromDrop`
// each with the drop's index. The dragged row is dimmed to 0.25 while it
// hovers a target; the target's insertion line shows.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/LookList/LookRow.h"
#include "TypedDrop/TypedDrop.h"

class QMenu;

namespace pelora {

class ChickletRow;
class DropDivider;
template <class Target>
struct LookListDropState;
class LookListItemView;
class ParentRowContent;

// The header row.
class LookRowsHeaderView : public QWidget {
 public:
  explicit LookRowsHeaderView(LooksListStore store, QWidget* parent = nullptr);
  ParentRowContent* parentContent() const { return content_; }
  QMenu* makeContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  LooksListStore store_;
  ParentRowContent* content_;
  ObservationToken expansion_;
};

class LooksOrganizerListView : public QWidget {
 public:
  explicit LooksOrganizerListView(LooksListStore store, QWidget* parent = nullptr);
  ~LooksOrganizerListView() override;

  LookRowsHeaderView* header() const { return header_; }
  // The rows shown, in order (none while folded).
  std::vector<std::int64_t> rowIds() const;
  QWidget* rowOf(std::int64_t lookId) const;
  LookListItemView* itemViewOf(std::int64_t lookId) const;
  DropDivider* dividerOf(std::int64_t lookId) const;
  DropDivider* appendDivider() const { return appendDivider_; }
  // The landing area below the rows (none while folded).
  QWidget* landingArea() const { return landing_; }

  // Where a drop would go now: before the row of a look, or at the end
  // (`append`); none without a target.
  struct Target {
    std::optional<std::int64_t> beforeLookId;  // none: the end
    bool operator==(const Target&) const = default;
  };
  std::optional<Target> currentTarget() const;
  bool isDropComplete() const;
  TypedDropDelegate& dropDelegate() const { return *delegate_; }

 private:
  void rebuild();
  void showDrop();

  LooksListStore store_;
  LookRowsHeaderView* header_;
  QWidget* body_ = nullptr;
  std::vector<std::int64_t> order_;
  std::map<std::int64_t, QWidget*> rows_;
  DropDivider* appendDivider_ = nullptr;
  QWidget* landing_ = nullptr;
  std::shared_ptr<LookListDropState<Target>> drops_;
  std::shared_ptr<TypedDropDelegate> delegate_;
  ObservationToken observation_;
};

}  // namespace pelora
