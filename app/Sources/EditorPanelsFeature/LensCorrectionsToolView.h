// The "Lens Corrections" group: the rows of the source the photo's applied
// type names, or a message when it names none. A change of the type swaps
// the shown rows at once; the children's states stay as they are.
#pragma once

#include "EditorPanelsFeature/LensCorrectionsToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class LensCorrectionsToolView final : public ToolView {
 public:
  explicit LensCorrectionsToolView(
      StoreView<LensCorrectionsToolFeature::State, LensCorrectionsToolFeature::Action> store,
      QWidget* parent = nullptr);
  // The rows shown now: a source's tool view or the message row.
  QWidget* shownSource() const { return shown_; }

 private:
  enum class Source { none, dng, embedded, lensfun };
  void show(Source source);
  StoreView<LensCorrectionsToolFeature::State, LensCorrectionsToolFeature::Action> store_;
  QWidget* holder_;
  QWidget* shown_ = nullptr;
  ObservationToken source_;
};

}  // namespace pelora
