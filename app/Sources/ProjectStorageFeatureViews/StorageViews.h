// The views of a project window's opening: the window's content, chosen
// from the opening feature's state (the project, the confirm-open screen, a
// spinner while loading, the migration's progress, or an error screen), and
// the screens themselves.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectStorageFeature/ConfirmOpenFeature.h"
#include "ProjectStorageFeature/ProjectStorageFeature.h"

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace pelora {

// A fixed title and description for one storage error; no buttons.
class StorageErrorView : public QWidget {
 public:
  explicit StorageErrorView(const ProjectStorageFeature::StorageError& error, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QLabel* descriptionLabel() const { return description_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
};

// "Pelora Channel Change": the channels, the compatibility warning unless
// the last opener was a dev build, the data-loss warning and "Open Anyway".
class ConfirmOpenView : public QWidget {
 public:
  using View = StoreView<ConfirmOpenFeature::State, ConfirmOpenFeature::Action>;
  explicit ConfirmOpenView(View view, QWidget* parent = nullptr);
  QPushButton* openAnywayButton() const { return openAnyway_; }

 private:
  View view_;
  QPushButton* openAnyway_ = nullptr;
};

// Markdown-like "__" pairs as bold HTML, the rest escaped.
QString strongEmphasisHTML(const std::string& text);

// The whole content of a project window. While it lives it keeps the
// sidecar and cover upkeep running for the prepared storage: it sends
// `writeProjectMetadata` when shown and again, after cancelling the
// previous one, whenever `preparedStorage` changes.
class ProjectWindowView : public QWidget {
 public:
  using View = StoreView<ProjectStorageFeature::State, ProjectStorageFeature::Action>;
  explicit ProjectWindowView(View view, QWidget* parent = nullptr);
  ~ProjectWindowView() override;

  // The child shown now.
  QWidget* content() const { return content_; }

  // The least time between two shown steps of the migration's progress:
  // the circle advances in place, a few dozen times a second at most,
  // however often the migration reports.
  static constexpr int progressInterval = 33;  // ms

 private:
  void rebuild();
  // Shows the migration's fraction on the circle in place: at once when it
  // starts or ends, else at most once per `progressInterval`.
  void showProgress(double fraction);
  void applyProgress();

  View view_;
  WidgetBindings bindings_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  StoreTask upkeep_;
  QTimer* progressTimer_ = nullptr;
  QElapsedTimer progressShown_;
  double pendingProgress_ = 0;
};

class AppWindowController;

// Gives `controller` the project's lightbox content the first time the
// project of `store` is open; later openings and closings install nothing.
// Holds on while the token lives.
[[nodiscard]] ObservationToken installLightboxWhenProjectOpens(ProjectWindowView::View store,
                                                               AppWindowController& controller);

}  // namespace pelora
