// The running transfer in the transfer form: its header in the bottom bar
// and its log of deliveries in the images area, over the runner's store,
// with what a finished run did not copy above the log.
//
// The header starts the run's copy when it first comes on screen; hiding it
// (the window minimised, hidden and shown again) leaves the copy running,
// which ends only with the run itself. The log shows the 100 files finished
// last, newest first, each row painted by one delegate.
#pragma once

#include <QListView>
#include <QWidget>
#include <memory>
#include <optional>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/IdentifiedListModel.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/TransferRunnerFeature.h"

class QMenu;
class QVBoxLayout;

namespace pelora {

class ThumbnailLoader;
class TransferHeaderView;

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
  RunnerStoreView view_;
  TransferHeaderView* header_;
  WidgetBindings bindings_;
  std::unique_ptr<AlertHost> alert_;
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

  // `loader`: where thumbnails come from (the application's by default).
  explicit TransferLogsView(RunnerStoreView view, QWidget* parent = nullptr, ThumbnailLoader* loader = nullptr);
  ~TransferLogsView() override;

  IdentifiedListModel<TransferLogRow>* rows() const { return model_; }
  // The context menu of a row: "Show in File Manager" for a delivery with a copy
  // in place, else no entry. The caller owns it.
  QMenu* contextMenu(int row, QWidget* parent = nullptr) const;
  std::size_t requestCount() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Delegate;
  RunnerStoreView view_;
  IdentifiedListModel<TransferLogRow>* model_;
  Delegate* delegate_;
  ObservationToken token_;
};

}  // namespace pelora
