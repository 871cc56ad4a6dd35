// The editor of one export preset: its name, then the "Exported Files"
// section, then the "Image Format" section, one after the other; the pane
// puts them in its form. The first time an editor is ever shown the caret goes
// into the name of a preset just created, and nowhere for an existing one.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/Export/ExportPresetFeature.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pelora {

class FileSettingsView;
class FormatSettingsView;

class ExportPresetView final : public QWidget {
 public:
  using View = StoreView<ExportPresetFeature::State, ExportPresetFeature::Action>;
  explicit ExportPresetView(View store, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return nameField_; }
  // "The preset's name is available as the {preset} token."
  QLabel* nameFooter() const { return nameFooter_; }
  FileSettingsView* fileSettings() const { return fileSettings_; }
  FormatSettingsView* formatSettings() const { return formatSettings_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  View store_;
  QVBoxLayout* sections_;
  QLineEdit* nameField_;
  QLabel* nameFooter_;
  FileSettingsView* fileSettings_;
  FormatSettingsView* formatSettings_;
  ObservationToken nameToken_;
  bool firstShowing_ = true;
};

}  // namespace pelora
