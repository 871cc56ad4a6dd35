// The import sources pane: the list, or the editor on top of its stack with
// a back control. The list and the editors complete with the pane.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SettingsFeature/ImportSourceListFeature.h"

namespace pelora {

class ImportSourceListView final : public QWidget {
 public:
  using View = StoreView<ImportSourceListFeature::State, ImportSourceListFeature::Action>;
  explicit ImportSourceListView(View store, QWidget* parent = nullptr);

  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }

 private:
  View store_;
  QWidget* host_ = nullptr;
};

}  // namespace pelora
