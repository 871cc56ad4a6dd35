// The export presets pane: the list of presets under "Export Presets" with
// "New Preset" in its bar, or the page of the preset on top of its stack;
// the confirmation of a removal shows over whichever page is up.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/ExportPresetListFeature.h"

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace pelora {

class ExportPresetRowView;
class SettingsFormSection;

// One preset of the list: its name and its format's summary ("Unreadable
// settings" for a preset whose settings do not read). A click opens its
// page; its context menu removes it.
class ExportPresetListRow final : public QWidget {
 public:
  ExportPresetListRow(const ListedExportPreset& listed, QWidget* parent = nullptr);
  const ListedExportPreset& listed() const { return listed_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* summaryLabel() const { return summary_; }
  // "Remove <name>".
  QMenu* contextMenu() const { return menu_; }
  std::function<void()> onOpen;
  std::function<void()> onRemove;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ListedExportPreset listed_;
  QLabel* name_;
  QLabel* summary_;
  QMenu* menu_;
};

class ExportPresetListView final : public QWidget {
 public:
  using View = StoreView<ExportPresetListFeature::State, ExportPresetListFeature::Action>;
  explicit ExportPresetListView(View store, QWidget* parent = nullptr);
  ~ExportPresetListView() override;

  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }
  // The page of the preset on top of the stack, if one is up.
  ExportPresetRowView* presetPage() const;
  QPushButton* newPresetButton() const { return newPreset_; }
  QLabel* placeholder() const { return placeholder_; }
  const std::vector<ExportPresetListRow*>& rows() const { return rows_; }
  // The shown confirmation, if any.
  QWidget* alert() const;

 private:
  void showPresets(const std::vector<ListedExportPreset>& presets);

  View store_;
  QWidget* host_ = nullptr;
  QPointer<QWidget> page_;
  QPushButton* newPreset_ = nullptr;
  QLabel* placeholder_ = nullptr;
  SettingsFormSection* section_ = nullptr;
  std::vector<ExportPresetListRow*> rows_;
  ObservationToken token_;
  struct AlertHost;
  std::unique_ptr<AlertHost> alertHost_;
};

}  // namespace pelora
