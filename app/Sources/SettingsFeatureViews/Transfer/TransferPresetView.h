// The editor of one transfer preset: its name in one bold line, then the
// sections of the transfer settings form with the tags hint under the path
// template, or a busy indicator while the stored preset is missing. The
// first time an editor is ever shown the caret goes into the name of a
// preset just created, and nowhere for an existing one.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "SettingsFeature/Transfer/TransferPresetFeature.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace pelora {

class TransferSettingsFormSectionsView;

class TransferPresetView final : public QWidget {
 public:
  using View = StoreView<TransferPresetFeature::State, TransferPresetFeature::Action>;
  explicit TransferPresetView(View store, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return nameField_; }
  // The form's sections, while the form is there.
  TransferSettingsFormSectionsView* form() const { return form_; }
  // "You can set {tags} when starting a transfer", shown while the template
  // uses the tags token; none while the form is not there.
  QLabel* tagsHint() const { return tagsHint_; }
  // Shown while the stored preset is missing.
  QProgressBar* busyIndicator() const { return busy_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showForm(bool present);

  View store_;
  QVBoxLayout* layout_;
  QLineEdit* nameField_;
  QWidget* formHost_;
  QVBoxLayout* formLayout_;
  TransferSettingsFormSectionsView* form_ = nullptr;
  QLabel* tagsHint_ = nullptr;
  QProgressBar* busy_;
  WidgetBindings bindings_;
};

}  // namespace pelora
