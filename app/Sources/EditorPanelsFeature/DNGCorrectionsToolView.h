// The DNG source's rows: the "DNG Corrections" switch, disabled while the
// chain down to the DNG control is off.
#pragma once

#include "EditorPanelsFeature/DNGCorrectionsToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class DNGCorrectionsToolView final : public ToolView {
 public:
  explicit DNGCorrectionsToolView(StoreView<DNGCorrectionsToolFeature::State, DNGCorrectionsToolFeature::Action> store,
                                  QWidget* parent = nullptr);
};

}  // namespace pelora
