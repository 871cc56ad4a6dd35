// The page of one transfer preset: its "Remove" button in the page's bar
// and the preset's editor in a form, once the page has built it.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/TransferPresetListFeature.h"

class QPushButton;
class QVBoxLayout;

namespace pelora {

class TransferPresetView;

class TransferPresetRowView final : public QWidget {
 public:
  using View = StoreView<TransferPresetRowFeature::State, TransferPresetRowFeature::Action>;
  using ListView = StoreView<TransferPresetListFeature::State, TransferPresetListFeature::Action>;
  TransferPresetRowView(View store, ListView listStore, QWidget* parent = nullptr);

  // "Remove <name>", the name as listed now, else as the page opened it.
  QPushButton* removeButton() const { return remove_; }
  // The editor, once built.
  TransferPresetView* editor() const { return editor_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showEditor(bool present);

  View store_;
  ListView list_;
  QPushButton* remove_;
  QWidget* form_;
  QVBoxLayout* formLayout_;
  TransferPresetView* editor_ = nullptr;
  ObservationToken tokens_[2];
};

}  // namespace pelora
