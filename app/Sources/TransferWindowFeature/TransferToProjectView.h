// The transfer window's content while a transfer is shown: the transfer form,
// whose confirmation row holds the hand-off menu and "Start Transfer". The
// whole screen is disabled while a project is prepared; its token fields
// draw in the transfer colours; while on screen it loads the recent catalog
// projects; it shows the feature's alerts.
#pragma once

#include <QWidget>
#include <memory>

#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TransferWindowFeature/HandoffPicker.h"

namespace pelora {

class ThumbnailLoader;
class TransferButton;
class TransferFormView;

// The style of the token fields on this screen, made once.
const TokenTemplateFieldStyle& transferTokenTemplateFieldStyle();

class TransferToProjectView final : public QWidget {
 public:
  // The survey's thumbnails come through `loader`, the application's when
  // none is given.
  explicit TransferToProjectView(TransferToProjectStore store, QWidget* parent = nullptr,
                                 ThumbnailLoader* loader = nullptr);
  ~TransferToProjectView() override;

  TransferFormView* form() const { return form_; }
  HandoffPicker* handoffPicker() const { return picker_; }
  TransferButton* transferButton() const { return button_; }
  // The alert while one shows.
  QWidget* alert() const;

 private:
  using AlertHost = PresentationHost<TransferToProjectFeature::State, TransferToProjectFeature::Action,
                                     AlertState<TransferToProjectFeature::AlertAction>, TransferToProjectFeature::alert,
                                     TransferToProjectFeature::AlertAction>;

  TransferToProjectStore store_;
  TransferFormView* form_ = nullptr;
  HandoffPicker* picker_ = nullptr;
  TransferButton* button_ = nullptr;
  std::unique_ptr<AlertHost> alertHost_;
  WidgetBindings bindings_;
};

}  // namespace pelora
