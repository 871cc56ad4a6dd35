// The source picker's block of the transfer form: the title "Copy from
// Source" (with the warning icon while no source is chosen), a busy
// indicator until the first listing of cards arrives, then the menu button
// that shows the chosen source.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/SourcePickerFeature.h"


namespace pelora {

class BusyIndicator;
class TargetMenuButton;
class WarningIcon;

class SourcePickerView final : public QWidget {
 public:
  using View = StoreView<SourcePickerFeature::State, SourcePickerFeature::Action>;
  explicit SourcePickerView(View view, QWidget* parent = nullptr);

  TargetMenuButton* menuButton() const { return menu_; }
  BusyIndicator* busyIndicator() const { return busy_; }
  WarningIcon* warningIcon() const { return warning_; }

 private:
  View view_;
  WarningIcon* warning_;
  BusyIndicator* busy_;
  TargetMenuButton* menu_;
  WidgetBindings bindings_;
};

}  // namespace pelora
