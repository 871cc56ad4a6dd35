// The running transfer in the transfer form: its header in the bottom bar
// and its log of deliveries in the images area, over the runner's store,
// with what a finished run did not copy above the log.
//
// The header starts the run's copy when it first comes on screen; hiding it
// (the window minimised, hidden and shown again) leaves the copy running,
// which ends only with the run itself. The log shows the 100 files finished
// last, newest first, each row painted by one delegate.
//
// A run may finish thousands of files a second, far more than anyone can
// read, so the views follow the store at the display's pace: a change is
// shown at once when none was shown during the last `RunnerPacing::interval`,
// else once that interval is over, with the state as it is then; so the
// window's work per second stays bounded whatever the rate, and the last
// state is always shown. The log asks for a row's thumbnail only once the
// row has stayed on screen for `TransferLogsView::thumbnailDwell` (rows that
// only flash by get none), cancels the requests of rows that left the
// screen, and so gives every row on screen its thumbnail once the run slows
// down or ends.
#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/IdentifiedListModel.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/TransferRunnerFeature.h"

class QMenu;
class QVBoxLayout;

namespace pelora {

class ThumbnailLoader;
class TransferHeaderView;

// Shows changes at most once per `interval`: the first change of a quiet
// spell at once, the changes that come during the interval after a shown
// one together at its end. Lives on the GUI thread, owned by `owner`.
class RunnerPacing final {
 public:
  static constexpr std::chrono::milliseconds interval{33};
  RunnerPacing(QObject* owner, std::function<void()> show);
  ~RunnerPacing();
  RunnerPacing(const RunnerPacing&) = delete;
  RunnerPacing& operator=(const RunnerPacing&) = delete;
  // Something to show changed.
  void changed();
  // Whether a change waits for the interval's end.
  bool isPending() const { return pending_; }

 private:
  void tick();
  std::function<void()> show_;
  QPointer<QTimer> timer_;
  bool pending_ = false;
};

using RunnerStoreView = StoreView<TransferRunnerFeature::State, TransferRunnerFeature::Action>;

class TransferRunnerView final : public QWidget {
 public:
  explicit TransferRunnerView(RunnerStoreView view, QWidget* parent = nullptr);
  ~TransferRunnerView() override;

  TransferHeaderView* header() const { return header_; }
  // The cancel confirmation while it is shown.
  QWidget* cancelConfirmation() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct AlertHost;
  void showHeader();
  RunnerStoreView view_;
  TransferHeaderView* header_;
  WidgetBindings bindings_;
  std::unique_ptr<AlertHost> alert_;
  std::unique_ptr<RunnerPacing> pacing_;
  struct Shown;
  std::unique_ptr<Shown> shown_;
};

// Above the log of a finished run that did not copy every file as asked:
// for each kind of problem a heading with its count ("3 files were not
// copied") over a line per reason ("Input/output error: IMG_103.JPG").
// Hidden while the run goes on and when nothing needs telling.
class TransferRunProblemsView final : public QWidget {
 public:
  explicit TransferRunProblemsView(RunnerStoreView view, QWidget* parent = nullptr);

  // The texts shown, headings and lines in order.
  QStringList texts() const;

 private:
  void show(const RunProblems& problems);
  QVBoxLayout* column_;
  WidgetBindings bindings_;
};

// One row of the log: a finished file, and whether the run found its
// source removed there.
struct TransferLogRow {
  FileDelivery::ID id;
  FileDelivery delivery;
  bool isSourceRemoved = false;
  bool operator==(const TransferLogRow&) const = default;
};

// The rows the log shows: the first 100 entries, the removed-source one
// flagged.
IdentifiedArray<TransferLogRow> transferLogRows(const TransferRunnerFeature::State& state);

class TransferLogsView final : public QListView {
 public:
  static constexpr std::size_t maximumRows = 100;
  // How long a row stays on screen before its thumbnail is asked for.
  static constexpr std::chrono::milliseconds thumbnailDwell{250};

  // `loader`: where thumbnails come from (the application's by default).
  explicit TransferLogsView(RunnerStoreView view, QWidget* parent = nullptr, ThumbnailLoader* loader = nullptr);
  ~TransferLogsView() override;

  IdentifiedListModel<TransferLogRow>* rows() const { return model_; }
  // The context menu of a row: "Show in File Manager" for a delivery with a copy
  // in place, else no entry. The caller owns it.
  QMenu* contextMenu(int row, QWidget* parent = nullptr) const;
  // Replaces `thumbnailDwell` for this view.
  void setThumbnailDwell(std::chrono::milliseconds dwell) { dwellTime_ = dwell; }
  // The thumbnail requests under way.
  std::size_t requestCount() const { return requests_.size(); }
  // The rows whose rectangles meet the viewport, first to last.
  std::vector<int> rowsOnScreen() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Delegate;
  void showRows();
  // Cancels the requests of rows off screen and asks for the thumbnails of
  // the rows that have stayed on screen long enough.
  void followThumbnails();
  void cancelRequests();

  RunnerStoreView view_;
  ThumbnailLoader* loader_;
  IdentifiedListModel<TransferLogRow>* model_;
  Delegate* delegate_;
  std::unique_ptr<RunnerPacing> pacing_;
  ObservationToken token_;
  QElapsedTimer clock_;
  QTimer* dwell_;
  std::chrono::milliseconds dwellTime_ = thumbnailDwell;
  // By the URL text of the copy each shows: since when a row without a
  // thumbnail has been on screen, and the requests under way.
  std::map<std::string, qint64> onScreenSince_;
  std::map<std::string, std::uint64_t> requests_;
};

}  // namespace pelora
