// The page of one export preset: its "Remove" button in the page's bar and
// the preset's editor in a form, once the page has built it. A preset whose
// settings do not read shows a line saying so, and no editor.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/ExportPresetListFeature.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelora {

class ExportPresetView;

class ExportPresetRowView final : public QWidget {
 public:
  using View = StoreView<ExportPresetRowFeature::State, ExportPresetRowFeature::Action>;
  using ListView = StoreView<ExportPresetListFeature::State, ExportPresetListFeature::Action>;
  ExportPresetRowView(View store, ListView listStore, QWidget* parent = nullptr);

  // "Remove <name>", the name as stored now.
  QPushButton* removeButton() const { return remove_; }
  // The editor, once built.
  ExportPresetView* editor() const { return editor_; }
  // "This preset’s settings can’t be read.", for such a preset.
  QLabel* unreadableNote() const { return unreadable_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showEditor(bool present);

  View store_;
  ListView list_;
  QPushButton* remove_;
  QWidget* form_;
  QVBoxLayout* formLayout_;
  QLabel* unreadable_;
  ExportPresetView* editor_ = nullptr;
  ObservationToken tokens_[2];
};

}  // namespace pelora
