// The survey area of the transfer form, over the presented survey's store.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "TransferFeature/SurveyFeature.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

class SurveyView final : public QWidget {
 public:
  using View = StoreView<SurveyFeature::State, SurveyFeature::Action>;
  // `styles`: the transfer styles of the surroundings.
  SurveyView(View view, TransferStyles styles, QWidget* parent = nullptr);

 private:
  View view_;
  TransferStyles styles_;
};

}  // namespace pelora
