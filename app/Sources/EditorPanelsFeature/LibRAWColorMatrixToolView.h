// The "Color Matrix" group: a picker of the photo's matrices (its label
// hidden: the header names it) or, when the photo has none, a message.
#pragma once

#include "EditorPanelsFeature/LibRAWColorMatrixToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class LibRAWColorMatrixToolView final : public QWidget {
 public:
  explicit LibRAWColorMatrixToolView(
      StoreView<LibRAWColorMatrixToolFeature::State, LibRAWColorMatrixToolFeature::Action> store,
      QWidget* parent = nullptr);
  // The picker row, or the message row when there is nothing to choose.
  QWidget* content() const { return content_; }

 private:
  QWidget* content_;
};

}  // namespace pelora
