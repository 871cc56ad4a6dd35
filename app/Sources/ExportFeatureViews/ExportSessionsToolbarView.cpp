/*
 * Keeps one row widget per export session and ties each row to its session through a store scoped
 * to that element. The container observes the list of session ids and lets rebuild() match rows to
 * it, while progress and cancelling pass between a row and its own store. Showing a row is what
 * sends its session the start action, so the visibility of these widgets matters to the export
 * itself and not just to its display.
 */
#include "ExportFeatureViews/ExportSessionsToolbarView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QHBoxLayout>
#include <QProgressBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

using Session = ExportSessionFeature;
using Sessions = ExportSessionsFeature;

// The bar counts in whole steps, so a fraction is scaled to thousandths: 0.4567 becomes 457.
constexpr int kProgressSteps = 1000;

}  // namespace

ExportSessionView::ExportSessionView(ExportSessionStore store, UUID id, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), id_(id) {
  setObjectName(QStringLiteral("exportSessionRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("exportProgress"));
  progress_->setAccessibleName(QStringLiteral("Exporting"));
  progress_->setTextVisible(false);
  progress_->setMinimumWidth(100);
  progress_->setMaximumWidth(200);
  progress_->setMaximumHeight(8);  // the mini size
  cancel_ = new QToolButton(this);
  cancel_->setObjectName(QStringLiteral("exportCancel"));
  cancel_->setText(QStringLiteral("Cancel"));
  cancel_->setToolTip(QStringLiteral("Cancel"));
  cancel_->setAutoRaise(true);
  // Only the cross is drawn; the text remains on the button as its name for assistive tools.
  cancel_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  cancel_->setIcon(symbolIcon(Symbol::xmark, palette(), 10));
  cancel_->setIconSize(QSize(10, 10));
  row->addWidget(progress_, 0, Qt::AlignRight);
  row->addWidget(cancel_);
  bindings_.clicked(cancel_, store_, Session::Action(Session::cancelButtonTapped{}));
  bindings_.observe(
      store_, progress_, [](const Session::State& s) { return s.progress; },
      [](QProgressBar* bar, const std::optional<double>& progress) {
        if (!progress) {
          bar->setRange(0, 0);  // indeterminate
          return;
        }
        // The range is set again each time because the bar may have been indeterminate, and with a
        // range of 0 to 0 it would stay busy whatever its value. A progress of 1.2 is clamped and
        // shows as 1000.
        bar->setRange(0, kProgressSteps);
        bar->setValue(static_cast<int>(std::lround(std::clamp(*progress, 0.0, 1.0) * kProgressSteps)));
      });
  // Over the window: the row itself is disabled at opacity 0, and a dialog
  // of a disabled parent would take no click.
  alertHost_ = makeAlertHost(store_, &Session::State::alert, &Session::alert::action, window());
}

ExportSessionView::~ExportSessionView() = default;

QWidget* ExportSessionView::alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

// Spontaneous shows come from the window system, for instance when a minimised window is restored,
// and send nothing.
void ExportSessionView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The session itself starts its run once, however often its row appears.
  if (!event->spontaneous()) store_.send(Session::start{});
}

ExportSessionsToolbarView::ExportSessionsToolbarView(ExportSessionsStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("exportSessions"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  column->setAlignment(Qt::AlignHCenter);
  // Selects just the ids: rebuild() needs to know which sessions exist and in what order, nothing
  // more.
  bindings_.observe(
      store_, this,
      [](const Sessions::State& s) {
        std::vector<UUID> ids;
        for (const auto& session : s.sessions) ids.push_back(session.id);
        return ids;
      },
      [this](QWidget*, const std::vector<UUID>& ids) { rebuild(ids); });
}

// First drops the rows whose session has gone, then walks the ids in order, reusing or making a
// row for each. With rows A, B, C and ids C, A, D, row B goes, C and A keep their widgets in the
// new order, and D is made.
void ExportSessionsToolbarView::rebuild(const std::vector<UUID>& ids) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  std::vector<ExportSessionView*> kept;
  for (ExportSessionView* row : rows_) {
    if (std::find(ids.begin(), ids.end(), row->id()) != ids.end()) {
      kept.push_back(row);
      continue;
    }
    column->removeWidget(row);
    row->hide();
    // Deletion waits for the event loop, so the row outlives any handler of its own that led here;
    // hiding it takes it out of sight meanwhile.
    row->deleteLater();
  }
  std::vector<ExportSessionView*> rows;
  for (const UUID& id : ids) {
    auto found = std::find_if(kept.begin(), kept.end(), [&](ExportSessionView* row) { return row->id() == id; });
    ExportSessionView* row = nullptr;
    if (found != kept.end()) {
      row = *found;
    } else {
      auto element = store_.scopeElement(&Sessions::State::sessions, &Sessions::sessions::element, id);
      // No store for this id means no row, so rows_ can be shorter than ids.
      if (!element) continue;
      row = new ExportSessionView(std::move(*element), id, this);
    }
    // Taking a kept row out and adding it at the end is what puts the rows in the order of the
    // ids. For a new row the removal does nothing.
    column->removeWidget(row);
    column->addWidget(row);
    // A child made under a visible parent starts hidden. Showing it here triggers its showEvent()
    // and so the start of its session; under a hidden parent that happens when the parent is
    // shown.
    if (isVisible()) row->show();
    rows.push_back(row);
  }
  rows_ = std::move(rows);
  // Without rows the padding goes too, so the empty container adds no margin of its own.
  const int padding = rows_.empty() ? 0 : 10;
  column->setContentsMargins(padding, padding, padding, padding);
  adjustSize();
}

}  // namespace pelora
