// The Lensfun source's rows: the matched lens (maker above model) or, when
// no record matches, "Lens details were not found"; then the "Distortion
// Correction" and "Vignette Correction" switches. The header follows the
// type and the photo's lens data as they change.
#pragma once

#include "EditorPanelsFeature/LensfunCorrectionsToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class LensfunCorrectionsToolView final : public ToolView {
 public:
  explicit LensfunCorrectionsToolView(
      StoreView<LensfunCorrectionsToolFeature::State, LensfunCorrectionsToolFeature::Action> store,
      QWidget* parent = nullptr);
  QWidget* header() const { return header_; }

 private:
  void showRecord(const std::optional<LensfunRecord>& record);
  QWidget* header_;
  QWidget* headerContent_ = nullptr;
  ObservationToken record_;
};

}  // namespace pelora
