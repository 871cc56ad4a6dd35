// The settings window (identifier "Settings"): for now the list of sections,
// the one a deep link asked for selected. Showing it tells the store.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/SettingsFeature.h"

class QListWidget;

namespace pelora {

class SettingsWindowController : public QWidget {
 public:
  using View = StoreView<SettingsFeature::State, SettingsFeature::Action>;
  explicit SettingsWindowController(View store, QWidget* parent = nullptr);

  QListWidget* sectionList() const { return sections_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  View store_;
  QListWidget* sections_;
  ObservationToken observation_;
};

}  // namespace pelora
