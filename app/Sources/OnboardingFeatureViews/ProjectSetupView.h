// The projects folder panel of the first-run settings: the heading with the
// folder's status, the path box that opens the folder panel, and what the
// folder is for. Its appearance makes sure a template exists; while it is
// shown it follows the default configuration's binding.
#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "OnboardingFeature/ProjectSetupFeature.h"

class QFileDialog;
class QLabel;
class QProgressBar;

namespace pelora {

using ProjectSetupStore = StoreView<ProjectSetupFeature::State, ProjectSetupFeature::Action>;

// `path` with the home folder `home` written "~".
std::string abbreviatingHome(const std::string& path, const std::string& home);

class ProjectSetupView : public QWidget {
 public:
  // The path on warm white, cut in the middle on one line, then the folder
  // symbol at the trailing edge; the whole row is the button that opens the
  // folder panel.
  class LocationButton : public QPushButton {
   public:
    explicit LocationButton(QWidget* parent = nullptr);
    // The full path; none without a configuration.
    const std::optional<QString>& path() const { return path_; }
    void setPath(std::optional<QString> path);
    // What is painted at the current width.
    QString shownPath() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

   protected:
    void paintEvent(QPaintEvent*) override;

   private:
    std::optional<QString> path_;
  };

  explicit ProjectSetupView(ProjectSetupStore store, QWidget* parent = nullptr);
  ~ProjectSetupView() override;

  QLabel* messageLabel() const { return message_; }
  QProgressBar* progressIndicator() const { return progress_; }
  LocationButton* locationButton() const { return location_; }
  // The folder panel while it is open.
  QFileDialog* folderPanel() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void presentPanel(bool presented);

  ProjectSetupStore store_;
  WidgetBindings bindings_;
  QLabel* message_ = nullptr;
  QProgressBar* progress_ = nullptr;
  LocationButton* location_ = nullptr;
  QPointer<QFileDialog> panel_;
};

}  // namespace pelora
