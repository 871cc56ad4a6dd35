// The import sources pane: the list of sources in a bordered box with its
// bar (add menu, minus, "Edit…"), inline renaming, reordering by drag, a
// context menu per row and "Add Sources" over an empty list; the editor page
// on top of its stack; the delete confirmation and the search sheet over
// both; and the file chooser of the kind being added.
#pragma once

#include <QListView>
#include <QWidget>

#include <memory>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "SettingsFeature/ImportSourceListFeature.h"

class QMenu;
class QPushButton;
class QToolButton;

namespace pelora {

class ImportSourceListModel;
class WarningLabel;

// The list: single selection, rows dragged to a new place are reported (the
// order itself comes back from the store).
class ImportSourceListWidget final : public QListView {
 public:
  using QListView::QListView;
  std::function<void(std::size_t from, std::size_t to)> rowMoved;
  // What a drop of row `from` before row `to` does.
  void moveRow(std::size_t from, std::size_t to) {
    if (rowMoved) rowMoved(from, to);
  }
  bool isEditing() const { return state() == EditingState; }

 protected:
  void dropEvent(QDropEvent* event) override;
};

class ImportSourceListView final : public QWidget {
 public:
  using View = StoreView<ImportSourceListFeature::State, ImportSourceListFeature::Action>;
  explicit ImportSourceListView(View store, QWidget* parent = nullptr);
  ~ImportSourceListView() override;

  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }
  ImportSourceListWidget* list() const { return list_; }
  QPushButton* addSourcesButton() const { return addSources_; }
  QToolButton* addMenuButton() const { return add_; }
  QMenu* addMenu() const { return addMenu_; }
  QToolButton* removeButton() const { return remove_; }
  QPushButton* editButton() const { return edit_; }
  // The row menu for `row`, as a secondary click opens it (null for none).
  QMenu* contextMenu(int row);
  // The editor page on top, or null.
  QWidget* page() const;
  QWidget* alert() const;
  // "Live watching is limited: …", shown while it is.
  QWidget* watchingLimitedWarning() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Hosts;
  void showSources();
  void updateButtons();
  std::optional<LocatedImportSource> selectedSource() const;

  View store_;
  QWidget* host_ = nullptr;
  ImportSourceListWidget* list_ = nullptr;
  ImportSourceListModel* model_ = nullptr;
  QPushButton* addSources_ = nullptr;
  // "Live watching is limited: …", while it is.
  WarningLabel* watchingLimited_ = nullptr;
  QToolButton* add_ = nullptr;
  QMenu* addMenu_ = nullptr;
  QAction* addPhotos_ = nullptr;
  QToolButton* remove_ = nullptr;
  QPushButton* edit_ = nullptr;
  QMenu* rowMenu_ = nullptr;
  std::unique_ptr<Hosts> hosts_;
  WidgetBindings bindings_;
};

}  // namespace pelora
