// The discovery without frame: the start screen with "Search my Computer", the
// progress of the search, the list of candidates to tick, or the message
// that nothing new was found. The first-run flow embeds it with buttons of
// its own; the sheet (CatalogDiscoverySheetView.h) frames it with "Cancel"
// and "Add". The views read the state and send actions; the reducer decides.
#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "CatalogDiscoveryFeature/CatalogDiscoveryFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace pelora {

using CatalogDiscoveryStore = StoreView<CatalogDiscoveryFeature::State, CatalogDiscoveryFeature::Action>;

// One line of text cut in the middle with an ellipsis when it does not fit.
class ElidedLabel : public QWidget {
 public:
  explicit ElidedLabel(QString text, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  // What is painted at the current width.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

class CatalogDiscoveryPlainView : public QWidget {
 public:
  enum class Page { search, searching, empty, list };

  // The start screen: the search button and its explanation.
  class SearchView;
  // The list: the photo library row, then the folders, then the catalogs.
  class CandidateList;
  // One tickable row; a click anywhere on it toggles it.
  class CandidateToggle;
  // The text of one row: the name, the path, the number of RAW files.
  class CandidateRow;
  // The message when nothing new was found.
  class EmptyResultsView;

  explicit CatalogDiscoveryPlainView(CatalogDiscoveryStore store, QWidget* parent = nullptr);

  Page page() const { return page_; }
  // "Search my Computer", the default action while the start screen shows.
  QPushButton* searchButton() const { return searchButton_; }
  // The rows, in the order shown.
  std::vector<CandidateToggle*> rows() const;
  CandidateList* candidateList() const { return list_; }
  // Hides the list's own background, for pages that draw one behind it.
  void setListBackgroundHidden(bool hidden);

 private:
  void showPage(Page page);

  CatalogDiscoveryStore store_;
  WidgetBindings bindings_;
  QStackedLayout* pages_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  CandidateList* list_ = nullptr;
  Page page_ = Page::search;
};

class CatalogDiscoveryPlainView::CandidateRow : public QWidget {
 public:
  explicit CandidateRow(const DiscoveredSource& candidate, QWidget* parent = nullptr);
  QLabel* nameLabel() const { return name_; }
  // The path line; none for the photo library.
  ElidedLabel* pathLabel() const { return path_; }
  // "Found 1,234 RAW files"; none without a count.
  QLabel* countLabel() const { return count_; }

 private:
  QLabel* name_ = nullptr;
  ElidedLabel* path_ = nullptr;
  QLabel* count_ = nullptr;
};

class CatalogDiscoveryPlainView::CandidateToggle : public QWidget {
 public:
  CandidateToggle(CatalogDiscoveryStore store, DiscoveredSource candidate, QWidget* parent = nullptr);
  const DiscoveredSource& candidate() const { return candidate_; }
  QCheckBox* checkBox() const { return checkBox_; }
  CandidateRow* row() const { return row_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CatalogDiscoveryStore store_;
  DiscoveredSource candidate_;
  WidgetBindings bindings_;
  QCheckBox* checkBox_ = nullptr;
  CandidateRow* row_ = nullptr;
  bool pressed_ = false;
};

class CatalogDiscoveryPlainView::CandidateList : public QWidget {
 public:
  explicit CandidateList(CatalogDiscoveryStore store, QWidget* parent = nullptr);
  const std::vector<CandidateToggle*>& rows() const { return rows_; }
  // The section headers shown ("Folders", "Lightroom Classic Catalogs").
  std::vector<QString> sectionTitles() const;
  void setBackgroundHidden(bool hidden);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Sections {
    std::optional<DiscoveredSource> library;
    std::vector<DiscoveredSource> folders;
    std::vector<DiscoveredSource> catalogs;
    bool operator==(const Sections&) const = default;
  };
  void rebuild(const Sections& sections);

  CatalogDiscoveryStore store_;
  WidgetBindings bindings_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  std::vector<CandidateToggle*> rows_;
  std::vector<QString> sectionTitles_;
  bool backgroundHidden_ = false;
};

}  // namespace pelora
