// The transfer presets pane: the presets under "Transfer Presets" with "New
// Preset" in the page's bar and the camera-card switch below them, or the
// page of the preset on top of its stack; the confirmation of a removal
// shows over whichever page is up.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/TransferPresetListFeature.h"

class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;

namespace pelora {

class SettingsFormSection;
class TransferPresetRowView;

// One preset of the list: the folder symbol and its name. A click opens
// its page; its context menu removes it.
class TransferPresetListRow final : public QWidget {
 public:
  TransferPresetListRow(const TransferPreset& preset, QWidget* parent = nullptr);
  const TransferPreset& preset() const { return preset_; }
  QLabel* nameLabel() const { return name_; }
  // "Remove <name>".
  QMenu* contextMenu() const { return menu_; }
  std::function<void()> onOpen;
  std::function<void()> onRemove;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TransferPreset preset_;
  QLabel* name_;
  QMenu* menu_;
};

class TransferPresetListView final : public QWidget {
 public:
  using View = StoreView<TransferPresetListFeature::State, TransferPresetListFeature::Action>;
  explicit TransferPresetListView(View store, QWidget* parent = nullptr);
  ~TransferPresetListView() override;

  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }
  // The page of the preset on top of the stack, if one is up.
  TransferPresetRowView* presetPage() const;
  QPushButton* newPresetButton() const { return newPreset_; }
  QLabel* placeholder() const { return placeholder_; }
  const std::vector<TransferPresetListRow*>& rows() const { return rows_; }
  // "Open Transfer when a camera or card is detected".
  QAbstractButton* cameraCardSwitch() const { return switch_; }
  // The shown confirmation, if any.
  QWidget* alert() const;

 private:
  void showPresets(const std::vector<TransferPreset>& presets);

  View store_;
  QWidget* host_ = nullptr;
  QPointer<QWidget> page_;
  QPushButton* newPreset_ = nullptr;
  QLabel* placeholder_ = nullptr;
  QAbstractButton* switch_ = nullptr;
  SettingsFormSection* section_ = nullptr;
  std::vector<TransferPresetListRow*> rows_;
  ObservationToken tokens_[2];
  struct AlertHost;
  std::unique_ptr<AlertHost> alertHost_;
};

}  // namespace pelora
