// The first-run window: 800 × 600, fixed, dark, centred, with no minimise
// or maximise controls. The application shell shows it when a run starts
// and closes it when the flow reports its end; the window manager's close
// is refused meanwhile (the flow ends through its buttons), unless the
// application is quitting.
#pragma once

#include <QWidget>

#include "OnboardingFeatureViews/OnboardingView.h"

namespace pelora {

class OnboardingWindowController : public QWidget {
 public:
  using View = OnboardingStore;
  // The window's content size, fixed.
  static constexpr QSize contentSize{800, 600};

  explicit OnboardingWindowController(View store, OpenURLAction openURL = {}, QWidget* parent = nullptr);

  OnboardingView* rootView() const { return root_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  OnboardingView* root_ = nullptr;
  bool quitting_ = false;
};

}  // namespace pelora
