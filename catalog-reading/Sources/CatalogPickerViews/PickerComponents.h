// The building blocks the picker sources make their screens of: the action
// bar under the grid, the header over it with its round menu buttons
// (filter, sort, view options), the rating picker of the filter menus, the
// empty-grid placeholder, and the grid with the bars' heights as insets.
// None keeps state of its own: each shows what it is handed and reports
// the user's choices through its callbacks.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "CatalogPicker/HeaderProgress.h"
#include "CatalogPicker/PhotoSort.h"
#include "CatalogPickerViews/PhotoGrid.h"
#include "Coding/Coding.h"
#include "RootedPaths/RootedPaths.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QHBoxLayout;

namespace pelora {

// The look of the bars' buttons: filled in the tint (the default action) or
// bordered.
void styleProminentButton(QAbstractButton* button);
void styleRegularButton(QAbstractButton* button);

// The bar under the grid: the badge "1 Photo Selected" / "N Photos
// Selected" in a capsule, then "Cancel" (Escape) and "Add" (Return or
// Enter; disabled, shortcut too, while nothing is selected) at the trailing
// edge. The shortcuts act anywhere in the bar's window.
class PickerActionBar final : public QWidget {
 public:
  explicit PickerActionBar(QWidget* parent = nullptr);
  void setSelectionCount(std::int64_t count);

  std::function<void()> cancel;
  std::function<void()> add;

  QLabel* badge() const { return badge_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QPushButton* addButton() const { return addButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* badge_;
  QPushButton* cancelButton_;
  QPushButton* addButton_;
};

// A round button showing a symbol that opens a menu; its title is the tool
// tip. The symbol is drawn in the accent colour while `isActive`.
class HeaderMenu : public QToolButton {
 public:
  HeaderMenu(std::string title, std::string systemImage, QWidget* parent = nullptr);
  void setActive(bool isActive);
  bool isActive() const { return isActive_; }
  // The menu's items go here.
  QMenu* content() const { return menu_; }
  // The colour the symbol is drawn in now.
  QColor symbolColor() const;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string systemImage_;
  bool isActive_ = false;
  QMenu* menu_;
};

// "Filter", with the sources' filter pickers as its content.
class FilterMenu : public HeaderMenu {
 public:
  explicit FilterMenu(QWidget* parent = nullptr);
};

// "Sort": "Capture Time" or "File Name", then "Ascending" or "Descending";
// a choice reports the sort with that one part changed. Never active.
class SortMenu final : public HeaderMenu {
 public:
  explicit SortMenu(QWidget* parent = nullptr);
  void setSort(const PhotoSort& sort);
  const PhotoSort& sort() const { return sort_; }
  std::function<void(const PhotoSort&)> sortChanged;
  // The entries in order: the two fields, then the two orders.
  std::vector<QAction*> entries() const;

 private:
  void mark();

  PhotoSort sort_;
  QAction* captureTime_;
  QAction* fileName_;
  QAction* ascending_;
  QAction* descending_;
};

// The "Rating" group of a filter menu: "Any Rating" (none), then "★ and
// Up" to "★★★★★ and Up" (1 to 5), one marked.
class RatingPicker final {
 public:
  explicit RatingPicker(QMenu* menu);
  void setMinimumRating(std::optional<std::int64_t> rating);
  std::function<void(std::optional<std::int64_t>)> minimumRatingChanged;
  // "Any Rating" first, then one to five stars.
  const std::vector<QAction*>& entries() const { return entries_; }

 private:
  QActionGroup* group_;
  std::vector<QAction*> entries_;
};

// The title of a picker's header, a small spinner (indeterminate) or a bar
// 120 wide (a share), and the menu buttons at the trailing edge.
class PhotosHeader final : public QWidget {
 public:
  explicit PhotosHeader(QWidget* parent = nullptr);
  void setTitle(const std::string& title);
  void setProgress(std::optional<HeaderProgress> progress);
  // Menus are placed trailing, in the order added.
  void addMenu(QWidget* menu);

  QLabel* title() const { return title_; }
  QProgressBar* bar() const { return bar_; }
  QWidget* spinner() const { return spinner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QProgressBar* bar_;
  QWidget* spinner_;
  QHBoxLayout* menus_;
};

// What an empty grid shows: "No Photos", or, while a filter hides photos,
// "No Matching Photos" with "Clear Filter".
class NoPhotosView final : public QWidget {
 public:
  explicit NoPhotosView(QWidget* parent = nullptr);
  void setFiltered(bool isFiltered);
  std::function<void()> clearFilter;

  QLabel* title() const { return title_; }
  QLabel* description() const { return description_; }
  QPushButton* clearFilterButton() const { return clearFilterButton_; }
  const std::string& symbol() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
  QWidget* symbolBox_;
  QLabel* title_;
  QLabel* description_;
  QPushButton* clearFilterButton_;
};

// What a photo shown in the picker grid offers: an `id` (compared for
// equality), an optional file URL `thumbnail`, `isAvailable` and `toolTip`,
// each a member or a member function without arguments.
template <class Photo>
decltype(auto) gridPhotoId(const Photo& photo) {
  if constexpr (requires { photo.id(); }) return photo.id();
  else return (photo.id);
}
template <class Photo>
decltype(auto) gridPhotoThumbnail(const Photo& photo) {
  if constexpr (requires { photo.thumbnail(); }) return photo.thumbnail();
  else return (photo.thumbnail);
}
template <class Photo>
bool gridPhotoIsAvailable(const Photo& photo) {
  if constexpr (requires { photo.isAvailable(); }) return photo.isAvailable();
  else return photo.isAvailable;
}
template <class Photo>
std::string gridPhotoToolTip(const Photo& photo) {
  if constexpr (requires { photo.toolTip(); }) return photo.toolTip();
  else return photo.toolTip;
}

template <class Photo>
concept PickerGridPhoto = requires(const Photo& photo) {
  gridPhotoId(photo);
  gridPhotoThumbnail(photo);
  gridPhotoIsAvailable(photo);
  gridPhotoToolTip(photo);
};

// The grid's text form of an identifier: equal ids give equal texts.
inline std::string photoGridKey(const std::string& id) { return "s" + id; }
inline std::string photoGridKey(const AbsoluteURL& url) { return url.fileURL().absoluteString(); }
template <class Id>
std::string photoGridKey(const Id& id) {
  if constexpr (std::is_integral_v<Id>) return std::to_string(id);
  else return encodeJSON(id);
}
inline URL photoGridURL(const URL& url) { return url; }
inline URL photoGridURL(const AbsoluteURL& url) { return url.fileURL(); }

// The grid of a picker source over its own photo type, with the bars'
// heights as the top and bottom insets.
template <PickerGridPhoto Photo>
class PickerPhotoGrid {
 public:
  using Id = std::decay_t<decltype(gridPhotoId(std::declval<const Photo&>()))>;

  explicit PickerPhotoGrid(QWidget* parent = nullptr) : grid_(new PhotoGrid(parent)) {
    grid_->selectionChanged = [this](const std::vector<std::string>& keys) {
      if (!selectionChanged) return;
      std::vector<Id> ids;
      for (const auto& key : keys)
        if (auto found = idsByKey_.find(key); found != idsByKey_.end()) ids.push_back(found->second);
      selectionChanged(ids);
    };
    grid_->deselectAll = [this] {
      if (deselectAll) deselectAll();
    };
  }
  ~PickerPhotoGrid() {
    if (!grid_) return;
    grid_->selectionChanged = {};
    grid_->deselectAll = {};
  }
  PickerPhotoGrid(const PickerPhotoGrid&) = delete;
  PickerPhotoGrid& operator=(const PickerPhotoGrid&) = delete;

  void update(const std::vector<Photo>& photos, const std::vector<Id>& selection, const PhotoGridAppearance& appearance,
              qreal topInset, qreal bottomInset) {
    std::vector<PhotoGridEntry> entries;
    entries.reserve(photos.size());
    idsByKey_.clear();
    for (const auto& photo : photos) {
      Id id = gridPhotoId(photo);
      std::string key = photoGridKey(id);
      idsByKey_.emplace(key, std::move(id));
      std::optional<URL> thumbnail;
      if (const auto& url = gridPhotoThumbnail(photo)) thumbnail = photoGridURL(*url);
      entries.push_back({std::move(key), std::move(thumbnail), gridPhotoIsAvailable(photo), gridPhotoToolTip(photo)});
    }
    std::vector<std::string> keys;
    keys.reserve(selection.size());
    for (const auto& id : selection) keys.push_back(photoGridKey(id));
    grid_->setInsets(topInset, bottomInset);
    grid_->update(std::move(entries), keys, appearance);
  }

  std::function<void(const std::vector<Id>&)> selectionChanged;
  std::function<void()> deselectAll;
  PhotoGrid* widget() const { return grid_; }

 private:
  QPointer<PhotoGrid> grid_;
  std::unordered_map<std::string, Id> idsByKey_;
};

}  // namespace pelora
