#include "TransferFeatureViews/SurveyView.h"

namespace pelora {

SurveyView::SurveyView(View view, TransferStyles styles, QWidget* parent)
    : QWidget(parent), view_(std::move(view)), styles_(std::move(styles)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace pelora
