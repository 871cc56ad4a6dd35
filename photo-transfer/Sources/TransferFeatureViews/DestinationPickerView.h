// The "Copy to Destination" section of the transfer form: one line per
// destination root of the chosen preset (folder name over its path), each
// with "Show in File Manager" in its context menu, or a hint while the preset has
// none; and the destination row of the preset settings form.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferCore/DestinationVolumes.h"
#include "TransferFeature/DestinationPickerFeature.h"
#include "URL/URL.h"

class QLabel;
class QVBoxLayout;

namespace pelora {

class GroupedBox;
class SymbolButton;
class TargetLabel;

class DestinationPickerView final : public QWidget {
 public:
  using View = StoreView<DestinationPickerFeature::State, DestinationPickerFeature::Action>;
  explicit DestinationPickerView(View view, QWidget* parent = nullptr);

  // The lines shown, in order.
  std::vector<TargetLabel*> lines() const;

 private:
  void rebuild(const std::vector<RootURL>& urls);
  View view_;
  GroupedBox* box_;
  WidgetBindings bindings_;
};

// One destination of the preset settings form: the drive symbol (external
// for a removable volume), the folder's name, a line of its free space and
// its path cut at the head, and a remove button.
class DestinationRowView final : public QWidget {
 public:
  DestinationRowView(URL url, std::optional<DestinationVolume> volume, std::function<void()> removeButtonTapped,
                     QWidget* parent = nullptr);

  // "<size> free", when the volume tells its room (reclaimable, else free).
  static std::optional<std::string> freeSpaceText(const std::optional<DestinationVolume>& volume);
  bool showsExternalDrive() const { return isExternal_; }
  SymbolButton* removeButton() const { return remove_; }
  QString detailText() const;

 private:
  bool isExternal_;
  QLabel* detail_;
  QString path_;
  std::optional<std::string> free_;
  SymbolButton* remove_;
};

}  // namespace pelora
