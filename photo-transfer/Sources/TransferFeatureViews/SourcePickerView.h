// The source picker's block of the transfer form: the title "Copy from
// Source" (with the warning icon while no source is chosen), a busy
// indicator until the first listing of cards arrives, then a menu button
// labelled with the chosen source that lists the cards, the cameras with
// their slots, the folders and "Choose Folder…"; its context menu reveals a
// chosen card or folder. It follows cards and cameras while on screen.
#pragma once

#include <QWidget>
#include <optional>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "PeloraStyles/SymbolDrawing.h"
#include "TransferFeature/SourcePickerFeature.h"

class QMenu;

namespace pelora {

class BusyIndicator;
class TargetMenuButton;
class WarningIcon;

// What the menu button shows for a chosen source: an icon, one or two
// lines, and a tooltip (the percent-encoded path of a card or folder).
struct SourceLabel {
  SymbolDrawing icon = nullptr;
  std::string title;
  std::optional<std::string> subtitle;
  std::optional<std::string> toolTip;

  // Folder: its name over its path. Card: its name over "<used> used of
  // <total>" when both capacities are known. Camera: its name (or
  // "Camera") over the slot (or "All card slots").
  static SourceLabel of(const SourcePickerFeature::SelectedSource& source);
  // "Choose Source", with the unknown-card symbol.
  static SourceLabel none();
  bool operator==(const SourceLabel&) const = default;
};

class SourcePickerView final : public QWidget {
 public:
  using View = StoreView<SourcePickerFeature::State, SourcePickerFeature::Action>;
  explicit SourcePickerView(View view, QWidget* parent = nullptr);

  TargetMenuButton* menuButton() const { return menu_; }
  BusyIndicator* busyIndicator() const { return busy_; }
  WarningIcon* warningIcon() const { return warning_; }
  QMenu* sourceMenu() const { return sourceMenu_; }
  // The menu button's context menu; none for a camera or no selection.
  QMenu* makeContextMenu(QWidget* parent) const;

 private:
  void rebuildMenu();
  View view_;
  WarningIcon* warning_;
  BusyIndicator* busy_;
  TargetMenuButton* menu_;
  QMenu* sourceMenu_;
  WidgetBindings bindings_;
};

}  // namespace pelora
