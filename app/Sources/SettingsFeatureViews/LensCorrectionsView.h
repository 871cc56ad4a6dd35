// The lens data pane: the introduction, "Install Lensfun Data" ("Update
// Lensfun Data" once lens data is in use) with the state of the
// installation beside it, the "Advanced" menu (reveal the data
// folder, load the files again) and the documentation note. While the pane
// is shown it asks what is installed; leaving it drops that answer.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/LensCorrectionsFeature.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace pelora {

// Where the documentation of Lensfun data lives.
extern const char* const lensfunDocumentationURL;
// The Lensfun project's public site.
extern const char* const lensfunProjectURL;

class LensCorrectionsView final : public QWidget {
 public:
  using View = StoreView<LensCorrectionsFeature::State, LensCorrectionsFeature::Action>;
  explicit LensCorrectionsView(View store, QWidget* parent = nullptr);

  QLabel* introduction() const { return introduction_; }
  QLabel* documentation() const { return documentation_; }
  QPushButton* installButton() const { return install_; }
  QToolButton* advancedButton() const { return advanced_; }
  QAction* revealInFileManagerAction() const { return revealInFileManager_; }
  QAction* reloadAction() const { return reload_; }
  // The status beside the install button; exactly one is visible, or none
  // while the data is missing.
  QProgressBar* busyIndicator() const { return busy_; }
  QWidget* installedLabel() const { return installed_; }
  QLabel* failureLabel() const { return failure_; }
  // Which database is in use and the date of its data, below the button;
  // shown while data is installed.
  QLabel* sourceLabel() const { return source_; }

 private:
  View store_;
  QLabel* introduction_;
  QLabel* documentation_;
  QPushButton* install_;
  QToolButton* advanced_;
  QAction* revealInFileManager_;
  QAction* reload_;
  QProgressBar* busy_;
  QWidget* installed_;
  QLabel* failure_;
  QLabel* source_;
  ObservationToken token_;
};

}  // namespace pelora
