// What the two source editor pages share: the top bar with "Remove %@", the
// form's first section (the name field, the location with its warning and
// its "Show in File Manager" menu, "Choose…"), and the pane's delete alert over
// the page. Internal to SettingsFeatureViews.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "SettingsFeature/ImportSourceListFeature.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pelora {

class WarningLabel;

using ImportSourceListStore = StoreView<ImportSourceListFeature::State, ImportSourceListFeature::Action>;

class SourcePageView : public QWidget {
 public:
  QLineEdit* nameField() const { return name_; }
  QLabel* locationLabel() const { return location_; }
  WarningLabel* warning() const { return warning_; }
  QPushButton* chooseButton() const { return choose_; }
  QPushButton* removeButton() const { return remove_; }
  // The pane's delete alert while it shows over this page.
  QWidget* alert() const;
  // The location column's context menu, as a secondary click opens it.
  void openLocationMenu(const QPoint& globalPosition);
  std::string locationText() const { return locationText_; }

 protected:
  struct Callbacks {
    std::function<void(const std::string&)> nameChanged;
    std::function<void()> choose;
    std::function<void()> revealInFileManager;
    std::function<void()> remove;
  };
  SourcePageView(ImportSourceListStore listStore, Callbacks callbacks, QWidget* parent);
  ~SourcePageView() override;

  // What the page shows now.
  void showName(const std::string& name);
  void showLocation(const std::string& path);
  void showStatus(const PathBindingStatus& status);
  // Places a section after the first ones (above the form's closing stretch).
  void addSection(QWidget* section);
  void removeSection(QWidget* section);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Callbacks callbacks_;
  QLineEdit* name_;
  QWidget* locationColumn_;
  QLabel* location_;
  std::string locationText_;
  WarningLabel* warning_;
  QPushButton* choose_;
  QPushButton* remove_;
  QVBoxLayout* form_;
  std::unique_ptr<PresentationHost<ImportSourceListFeature::State, ImportSourceListFeature::Action,
                                   ImportSourceListFeature::DeleteConfirmation, ImportSourceListFeature::deleteConfirmation,
                                   ImportSourceListFeature::DeleteConfirmationAction>>
      alertHost_;
};

}  // namespace pelora
