// The survey area of the transfer form: three checkboxes (RAW files,
// camera-rendered files, new files only), the summary of what the transfer
// copies with the button that clears the picks, and below them a progress
// indicator while the survey runs, a message when it failed or leaves
// nothing to copy, or the grid of the files it will copy, where clicks pick
// files.
#pragma once

#include <QListView>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/IdentifiedListModel.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/SurveyFeature.h"
#include "TransferFeatureViews/TransferStyles.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace pelora {

class ThumbnailLoader;

using SurveyStore = StoreView<SurveyFeature::State, SurveyFeature::Action>;

// "40 files", "12 of 40 files", "3 of 40 files selected".
std::string surveyCountText(std::int64_t chosen, std::int64_t total, bool hasSelection);
// Up to three lines on earlier deliveries: "Skipping 3 files that were
// previously transferred to Photos" (or "Including …", "… to all
// destinations"), "1 file was previously transferred to some destinations",
// "2 files were previously transferred"; none while every count is 0.
std::vector<std::string> priorDeliverySummaryLines(bool isIncremental, const std::vector<RootURL>& destinations,
                                                   std::int64_t full, std::int64_t partial, std::int64_t none);
// A line per file the survey could not read, "IMG_103.JPG cannot be read:
// Structure needs cleaning", three at most, then "2 more files cannot be
// read"; none when every file could be read.
std::vector<std::string> unreadableSummaryLines(const std::vector<UnreadableFile>& unreadable);
// "50 of 200 files" and the bar's fraction (capped at 1), or none while the
// camera reports no count ("Waiting for the camera").
struct CameraProgressLine {
  double fraction = 0;
  std::string valueText;
};
std::optional<CameraProgressLine> cameraProgressLine(const CameraListingProgress& progress);

// One cell of the grid: a surveyed file, its earlier deliveries, whether it
// is picked. Identified by the file itself.
struct SurveyCell {
  SourceFile id;
  std::optional<PriorDelivery> delivered;
  bool isSelected = false;
  bool operator==(const SurveyCell&) const = default;
};

// The files of the survey in adaptive columns of at least 100 points.
// Clicks read the modifiers pressed: Shift picks a range, else Ctrl
// toggles, else a click adds; a click between cells clears the picks.
class SurveyGridView final : public QListView {
 public:
  SurveyGridView(SurveyStore store, ThumbnailLoader* loader, QWidget* parent = nullptr);
  ~SurveyGridView() override;
  IdentifiedListModel<SurveyCell>* cells() const { return model_; }
  // The file under a point of the viewport.
  const SurveyCell* cellAt(const QPoint& point) const;
  // What a click at `point` with `modifiers` sends.
  std::optional<SurveyFeature::Action> clickAction(const QPoint& point, Qt::KeyboardModifiers modifiers) const;
  // The context menu's entries for a file ("Show in File Manager" for a folder
  // file; none for a camera file).
  static std::vector<std::string> contextMenuEntries(const SourceFile& file);
  std::size_t requestCount() const;
  // Where a delivered cell's history mark lies, and the popup it opens
  // (none for a cell without earlier deliveries).
  QRect historyMarkRect(int row) const;
  QWidget* showDeliveryPopup(int row);
  // The tooltip at a point: the history mark's own, else the cell's location.
  QString toolTipAt(const QPoint& point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Delegate;
  void layoutCells();
  void dropHiddenRequests();
  SurveyStore store_;
  IdentifiedListModel<SurveyCell>* model_;
  Delegate* delegate_;
  ObservationToken token_;
};

class SurveyView final : public QWidget {
 public:
  using View = SurveyStore;
  // `styles`: the transfer styles of the surroundings.
  SurveyView(View view, TransferStyles styles, QWidget* parent = nullptr, ThumbnailLoader* loader = nullptr);

  QCheckBox* rawToggle() const { return raw_; }
  QCheckBox* imageToggle() const { return image_; }
  QCheckBox* incrementalToggle() const { return incremental_; }
  QPushButton* clearButton() const { return clear_; }
  QWidget* summary() const { return summary_; }
  // What the area below the header shows: "progress", "camera", "message"
  // or "grid".
  std::string content() const;
  QString messageTitle() const;
  QString messageText() const;
  QString cameraProgressText() const;
  double cameraProgressFraction() const;
  SurveyGridView* grid() const { return grid_; }

 private:
  void showContent();
  View view_;
  TransferStyles styles_;
  QCheckBox* raw_;
  QCheckBox* image_;
  QCheckBox* incremental_;
  QPushButton* clear_;
  QWidget* summary_;
  QStackedLayout* stack_;
  QWidget* progress_;
  QWidget* camera_;
  QLabel* cameraLabel_;
  QLabel* cameraValue_;
  class ProgressBar;
  ProgressBar* cameraBar_;
  QWidget* message_;
  QLabel* messageTitle_;
  QLabel* messageText_;
  SurveyGridView* grid_;
  WidgetBindings bindings_;
};

}  // namespace pelora
