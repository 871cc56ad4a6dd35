// A facet's chip in the filter bar and the popover in which its values are
// picked. The chip is value-blind: options are addressed by their position,
// and the chip feature's view translates positions to values and back.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "FeatureStore/Store.h"
#include "FiltersFeatureViews/FiltersStyles.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace pelora {

// One value offered, as shown.
struct ChipOption {
  QString title;
  std::optional<QString> section;
  std::int64_t count = 0;
  bool operator==(const ChipOption&) const = default;
};

// Everything a chip shows besides its names.
struct ChipContent {
  std::vector<ChipOption> options;
  std::set<int> selected;  // positions of the selected options
  int selectionCount = 0;  // the whole selection, values without an option included
  bool isFixed = false;
  bool operator==(const ChipContent&) const = default;
};

// "Camera", "1 Camera", "3 Cameras".
QString chipLabel(const QString& title, const QString& pluralTitle, int selectionCount);
// The chip's tooltip: fixed, nothing picked, or the picked titles in option order.
QString chipHelp(const QString& title, const ChipContent& content);

// A run of adjacent options with the same section; a titled run gets a header.
struct PopoverSection {
  std::optional<QString> title;
  std::vector<int> options;
  bool operator==(const PopoverSection&) const = default;
};
std::vector<PopoverSection> popoverSections(const std::vector<ChipOption>& options);
// The selection after clicking a section's header: the section alone, or
// with Ctrl its values added (or removed when all are already picked).
std::set<int> headerClickSelection(const PopoverSection& section, const std::set<int>& selected, bool withCtrl);

// What the chip asks of its feature.
struct ChipActions {
  std::function<void(const std::set<int>&)> setSelection;  // new positions
  std::function<StoreTask()> task;                          // while the popover shows
  std::function<void()> remove;                             // drop the facet's filter
};

class PopoverView;

// The capsule: its label (elided in the middle within 180 points), a clear
// button while something is picked and the facet is not fixed, the popover
// on click, "Remove … Filter" in its context menu.
class FilterChip : public QWidget {
 public:
  FilterChip(QString title, QString pluralTitle, ChipActions actions, QWidget* parent = nullptr);

  void setContent(ChipContent content);
  const ChipContent& content() const { return content_; }

  QAbstractButton* mainButton() const { return main_; }
  QAbstractButton* clearButton() const { return clear_; }
  PopoverView* popover() const { return popover_; }
  ChipLook look() const;
  QString labelText() const;
  // The context menu's one entry.
  QString removeTitle() const;
  void openPopover();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString title_, pluralTitle_;
  ChipActions actions_;
  ChipContent content_;
  QAbstractButton* main_;
  QAbstractButton* clear_;
  PopoverView* popover_;
  bool isHover_ = false;
};

// The popover: "Filter by …" on a thin material, the values in sections with
// their counts, "Ctrl-Click for Multiple" below; 280 × 220 in the dark
// editor scheme.
class PopoverView : public QWidget {
 public:
  PopoverView(QString title, QString pluralTitle, std::function<void(const std::set<int>&)> setSelection,
              QWidget* parent = nullptr);

  void setContent(const ChipContent& content);
  QListWidget* list() const { return list_; }
  QLabel* emptyLabel() const { return empty_; }
  QLabel* fixedNote() const { return note_; }
  // The list row of a section's header, or of an option.
  QListWidgetItem* headerItem(int section) const;
  QListWidgetItem* optionItem(int option) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void syncSelection();
  void listSelectionChanged();

  QString title_, pluralTitle_;
  std::function<void(const std::set<int>&)> setSelection_;
  ChipContent content_;
  std::vector<PopoverSection> sections_;
  QWidget* header_;
  QLabel* note_;
  QListWidget* list_;
  QLabel* empty_;
  bool syncing_ = false;
};

}  // namespace pelora
