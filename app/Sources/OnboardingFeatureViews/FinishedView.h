// The last screen of the first-run flow: the welcome, three links to the
// product's pages, and "Create a Project" beside "Skip", or only
// "Continue" when no project can be created. Links open in the browser
// (through `openURL`) and send nothing.
#pragma once

#include <functional>
#include <vector>

#include <QUrl>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "OnboardingFeature/FinishedFeature.h"
#include "OnboardingFeatureViews/OnboardingStepPage.h"

class QLabel;
class QMouseEvent;

namespace pelora {

using FinishedStore = StoreView<FinishedFeature::State, FinishedFeature::Action>;
// Opens an address; by default in the user's browser.
using OpenURLAction = std::function<void(const QUrl&)>;
OpenURLAction defaultOpenURL();

class FinishedView : public OnboardingStepPage {
 public:
  // One link row: its title (the part between "__" bold), then the
  // chevron; the whole row is the hit area, and a click opens the address.
  class LinkButton : public QWidget {
   public:
    LinkButton(const QString& title, QUrl address, OpenURLAction open, QWidget* parent = nullptr);
    const QUrl& address() const { return address_; }

   protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent*) override;

   private:
    QUrl address_;
    OpenURLAction open_;
    QLabel* title_ = nullptr;
    bool pressed_ = false;
  };

  FinishedView(FinishedStore store, OpenURLAction openURL, QWidget* parent = nullptr);

  QPushButton* skipButton() const { return skip_; }
  QPushButton* createProjectButton() const { return create_; }
  QPushButton* continueButton() const { return continue_; }
  const std::vector<LinkButton*>& links() const { return links_; }

 private:
  FinishedStore store_;
  OpenURLAction openURL_;
  WidgetBindings bindings_;
  QPushButton* skip_ = nullptr;
  QPushButton* create_ = nullptr;
  QPushButton* continue_ = nullptr;
  std::vector<LinkButton*> links_;
};

}  // namespace pelora
