// The toolbar panel of a project window: one capsule holding, from leading
// to trailing end, the mode buttons, the status panel, the audition pill
// (centred between two gaps) and the display controls. It follows the
// toolbar feature's state and sends its actions; every value a control
// changes goes through the feature's reducer.
#pragma once

#include <QWidget>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {

class AuditioningView;
class ToolbarModesView;
class ToolbarPanelContainer;
class ToolbarPanelStatusView;
class ToolbarViewControls;

class ToolbarPanelView : public QWidget {
 public:
  using View = StoreView<ToolbarPanelFeature::State, ToolbarPanelFeature::Action>;
  explicit ToolbarPanelView(View store, QWidget* parent = nullptr);

  ToolbarPanelContainer* container() const { return container_; }
  ToolbarModesView* modes() const { return modes_; }
  ToolbarPanelStatusView* statusView() const { return status_; }
  AuditioningView* auditioning() const { return auditioning_; }
  ToolbarViewControls* controls() const { return controls_; }

 private:
  View store_;
  ToolbarPanelContainer* container_;
  ToolbarModesView* modes_;
  ToolbarPanelStatusView* status_;
  AuditioningView* auditioning_;
  ToolbarViewControls* controls_;
  std::vector<ObservationToken> observations_;
};

}  // namespace pelora
