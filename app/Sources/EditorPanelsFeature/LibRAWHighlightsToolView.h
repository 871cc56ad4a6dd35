// The "Highlights" group: the reconstruction mode (its label hidden: the
// header names it), then "Temp" and "Tint" in the temperature and tint
// colours while the stored mode is not "Do Nothing".
#pragma once

#include "EditorPanelsFeature/LibRAWHighlightsToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class LibRAWHighlightsToolView final : public QWidget {
 public:
  explicit LibRAWHighlightsToolView(
      StoreView<LibRAWHighlightsToolFeature::State, LibRAWHighlightsToolFeature::Action> store,
      QWidget* parent = nullptr);
  QWidget* modeRow() const { return mode_; }
  QWidget* temperatureRow() const { return temperature_; }
  QWidget* tintRow() const { return tint_; }

 private:
  QWidget* mode_;
  QWidget* temperature_;
  QWidget* tint_;
  ObservationToken shown_;
};

}  // namespace pelora
