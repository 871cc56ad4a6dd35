// The settings window's content: a fixed sidebar of the seven sections and,
// beside it, the pane of the selected section, built anew for each
// selection over the store scoped to that pane (the pane's state stays in
// the store). Choosing a row sends one binding of `selection`; a deep link
// that changes the selection moves the highlight by itself. Always dark.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/SettingsFeature.h"

class QListWidget;

namespace pelora {

class SettingsView final : public QWidget {
 public:
  using View = StoreView<SettingsFeature::State, SettingsFeature::Action>;
  explicit SettingsView(View store, QWidget* parent = nullptr);

  static constexpr int sidebarWidth = 150;
  // The sidebar's rows, top to bottom.
  static const std::array<SettingsFeature::Section, 7>& sidebarOrder();
  // "New Projects", "Export", "Lens Corrections", "Keyboard", "Performance",
  // "Transfer", "Sources": the row text and the title.
  static QString title(SettingsFeature::Section section);

  QListWidget* sidebar() const { return sidebar_; }
  // The pane shown now.
  QWidget* pane() const { return pane_; }

 private:
  void showSection(SettingsFeature::Section section);

  View store_;
  QListWidget* sidebar_;
  QWidget* detail_;
  QWidget* pane_ = nullptr;
  ObservationToken token_;
};

}  // namespace pelora
