// The root folders of a Lightroom Classic catalog, to be located or reset.
// `LightroomCatalogMappingSectionsView` is one section that a form (the
// settings window's import-source editor) places among its own: "Folders",
// what the list is for, how many folders are missing, a row per root, and
// the load's error as its footer. It opens the catalog once when it is shown
// and closes it when it is hidden. `LightroomCatalogMappingView` is the same
// section as a form of its own.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "CatalogPicker/Lightroom/LightroomCatalogMappingFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QFileDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelora {

using LightroomCatalogMappingStore = StoreView<LightroomCatalogMappingFeature::State, LightroomCatalogMappingFeature::Action>;

// The path with the user's home folder written "~".
std::string abbreviatingHome(const std::string& path);

// One root: its title with a folder icon (a warning triangle when it is not
// found), "Reset" while it is mapped, "Locate…", and below the recorded
// path, or "From:" and "To:" when it resolves elsewhere. Its context menu
// offers "Show in File Manager" while the folder is there.
class LightroomRootRow final : public QWidget {
 public:
  LightroomRootRow(const LightroomRootLocation& location, bool isMapped, QWidget* parent = nullptr);

  std::function<void()> locate;
  std::function<void()> reset;
  std::function<void()> revealInFileManager;

  QLabel* title() const { return title_; }
  QLabel* icon() const { return icon_; }
  QPushButton* resetButton() const { return resetButton_; }
  QPushButton* locateButton() const { return locateButton_; }
  // The path lines: one, or "From: …" and "To: …".
  std::vector<QString> pathLines() const;
  // The context menu's entry, enabled only while the folder is there.
  bool canRevealInFileManager() const { return isAvailable_; }
  void openContextMenu(const QPoint& at);

 private:
  QLabel* title_;
  QLabel* icon_;
  QPushButton* resetButton_ = nullptr;
  QPushButton* locateButton_;
  std::vector<QLabel*> paths_;
  bool isAvailable_;
};

class LightroomCatalogMappingSectionsView final : public QWidget {
 public:
  explicit LightroomCatalogMappingSectionsView(LightroomCatalogMappingStore store, QWidget* parent = nullptr);
  ~LightroomCatalogMappingSectionsView() override;

  QLabel* header() const { return header_; }
  QLabel* missingLine() const { return missing_; }
  QLabel* footer() const { return footer_; }
  std::vector<LightroomRootRow*> rows() const;
  // The folder chooser while it is shown.
  QFileDialog* chooser() const;

 private:
  void rebuildRows(const LightroomCatalogMappingFeature::State& state);
  void showChooser(bool isShown);

  LightroomCatalogMappingStore store_;
  QLabel* header_;
  QLabel* description_;
  QLabel* missing_;
  QWidget* rowsBox_;
  QVBoxLayout* rowsLayout_;
  QLabel* footer_;
  QPointer<QFileDialog> chooser_;
  WidgetBindings bindings_;
};

class LightroomCatalogMappingView final : public QWidget {
 public:
  explicit LightroomCatalogMappingView(LightroomCatalogMappingStore store, QWidget* parent = nullptr);
  LightroomCatalogMappingSectionsView* sections() const { return sections_; }

 private:
  LightroomCatalogMappingSectionsView* sections_;
};

}  // namespace pelora
