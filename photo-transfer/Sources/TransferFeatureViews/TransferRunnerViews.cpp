/*
 * Shows a run from the runner's store in three widgets: the header, the problems list and the log.
 * The header and the log observe a projection that changes on every pass and hand each notice to a
 * RunnerPacing, which decides when the current state is read and drawn; the problems list observes
 * its own projection directly. Buttons, menus and the first show send actions back to the store.
 * The log also keeps its thumbnail requests in step with the rows on screen, while its delegate
 * paints from what the loader already holds.
 */
#include "TransferFeatureViews/TransferRunnerViews.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <set>
#include <string>

#include "FeatureStoreQt/PresentationHost.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/TransferEntryView.h"
#include "TransferFeatureViews/TransferHeaderView.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {

using R = TransferRunnerFeature;

// A projection that differs on every pass, so that its observer hears of
// every change of the state, at the cost of a counter: what changed is read
// when the change is shown.
struct EveryPass {
  // Mutable because the projection is called through a const operator, yet has to count.
  mutable std::uint64_t passes = 0;
  std::uint64_t operator()(const R::State&) const { return ++passes; }
};

}  // namespace

RunnerPacing::RunnerPacing(QObject* owner, std::function<void()> show)
    : show_(std::move(show)), timer_(new QTimer(owner)) {
  // Single shot, so the interval runs on only when changed() or tick() starts it again; a quiet
  // run costs no wake-ups.
  timer_->setSingleShot(true);
  timer_->setInterval(interval);
  QObject::connect(timer_, &QTimer::timeout, owner, [this] { tick(); });
}

// The timer goes with the pacing, or with its owner if that goes first.
RunnerPacing::~RunnerPacing() { delete timer_.data(); }

// An active timer means something was shown less than an interval ago. With changes at 0, 10 and
// 20 ms, the first is shown at once and the other two together at about 33 ms.
void RunnerPacing::changed() {
  if (timer_->isActive()) {
    pending_ = true;
    return;
  }
  // Started before show_ runs, so that a change reported from inside show_ is marked as pending
  // and does not call show_ again in a nested call.
  timer_->start();
  show_();
}

void RunnerPacing::tick() {
  // With nothing pending the timer stays stopped, and the next change is shown at once.
  if (!pending_) return;
  pending_ = false;
  // What is shown here opens a new interval of its own, so steady changes are drawn once per
  // interval.
  timer_->start();
  show_();
}

// What the header shows.
struct TransferRunnerView::Shown {
  // The values passed to setRun, kept together so that one comparison tells whether the header
  // needs drawing.
  struct Header {
    std::optional<TransferSummary> summary;
    double progress = 0;
    std::optional<SourceFile> current;
    std::optional<std::string> failure;
    bool operator==(const Header&) const = default;
  };
  // Empty until the first drawing, so the first comparison in showHeader never matches.
  std::optional<Header> header;
};

// Wraps the long host type, so that the header file gets by with a forward declaration.
struct TransferRunnerView::AlertHost {
  std::unique_ptr<PresentationHost<R::State, R::Action, R::CancelAlert, R::cancelConfirmation, R::CancelConfirmation>>
      host;
};

TransferRunnerView::TransferRunnerView(RunnerStoreView view, QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(0);
  // The callbacks hold their own copy of the store view and do not reach back into this widget.
  header_ = new TransferHeaderView([view = view_] { view.send(R::cancelButtonTapped{}); },
                                   [view = view_] { view.send(R::doneButtonTapped{}); }, this);
  layout->addWidget(header_);
  shown_ = std::make_unique<Shown>();
  // The header reads the run after every file's events: it is drawn at the
  // display's pace, with the run as it is then.
  pacing_ = std::make_unique<RunnerPacing>(this, [this] { showHeader(); });
  // Comes after shown_ and pacing_ are made, because a notice goes through pacing_ to showHeader,
  // which reads shown_.
  bindings_.observe(view_, this, EveryPass{}, [](TransferRunnerView* self, std::uint64_t) { self->pacing_->changed(); });
  alert_ = std::make_unique<AlertHost>(
      AlertHost{makeAlertHost(view_, &R::State::cancelConfirmation, &R::cancelConfirmation::action, this)});
}

// Defined here, where Shown and AlertHost are complete; their unique_ptr members cannot be
// destroyed with the forward declarations alone.
TransferRunnerView::~TransferRunnerView() = default;

void TransferRunnerView::showHeader() {
  const R::State* state = view_.currentState();
  // Without a state the header keeps what it showed last.
  if (!state) return;
  Shown::Header header{state->summary, state->progress(), state->current, state->failure};
  // Many passes change nothing the header shows, and these end here without touching the widgets.
  if (shown_->header == header) return;
  header_->setRun(header.summary, header.progress, header.current, header.failure);
  // Moved only after setRun has read the values.
  shown_->header = std::move(header);
}

QWidget* TransferRunnerView::cancelConfirmation() const { return alert_->host->widget(); }

void TransferRunnerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Every show asks; the runner starts its copy only the first time, and
  // nothing here cancels it when the view hides again.
  if (!event->spontaneous()) view_.send(R::task{});
}

TransferRunProblemsView::TransferRunProblemsView(RunnerStoreView view, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 10, 0, 10);
  column_->setSpacing(3);
  bindings_.observe(view, this, [](const R::State& s) { return s.problems(); },
                    [](TransferRunProblemsView* self, const RunProblems& problems) { self->show(problems); });
}

void TransferRunProblemsView::show(const RunProblems& problems) {
  // takeAt hands over the item but not its widget, so both are deleted. A spacing item has no
  // widget, and deleting null does nothing.
  while (auto* item = column_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  setVisible(!problems.empty());
  const auto styles = transferStyles(this);
  auto label = [&](const std::string& text, bool heading) {
    auto* line = new QLabel(QString::fromStdString(text), this);
    line->setWordWrap(true);
    line->setFont(systemFont(heading ? 13 : 12, heading ? QFont::DemiBold : QFont::Normal));
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, heading ? styles.warning : styles.foregroundPrimary);
    line->setPalette(palette);
    // Extra room goes between kinds only; the first heading finds the column empty and gets none.
    if (heading && column_->count() > 0) column_->addSpacing(6);
    column_->addWidget(line);
  };
  // The order of this list is the order on screen, whatever the order of the groups. A kind with a
  // count of 0 gets neither heading nor lines.
  for (auto kind : {RunProblems::Kind::notCopied, RunProblems::Kind::partlyCopied, RunProblems::Kind::copiedBeside}) {
    const std::size_t count = problems.count(kind);
    if (count == 0) continue;
    label(RunProblems::heading(kind, count), true);
    for (const auto& group : problems.groups)
      if (group.kind == kind) label(RunProblems::line(group), false);
  }
}

// Spacing items have no widget, so the cast gives null and they are passed over.
QStringList TransferRunProblemsView::texts() const {
  QStringList found;
  for (int i = 0; i < column_->count(); ++i)
    if (auto* line = qobject_cast<QLabel*>(column_->itemAt(i)->widget())) found << line->text();
  return found;
}

IdentifiedArray<TransferLogRow> transferLogRows(const R::State& state) {
  const auto removed = state.removedSourceID();
  IdentifiedArray<TransferLogRow> rows;
  // The newest first.
  const std::size_t count = std::min(state.entries.size(), TransferLogsView::maximumRows);
  // Entries are read from the end of the list: with 250 of them, row 0 is entry 249 and row 99 is
  // entry 150.
  for (std::size_t i = 0; i < count; ++i) {
    const auto& entry = state.entries[state.entries.size() - 1 - i];
    rows.append({entry.id, entry.delivery, removed && *removed == entry.id});
  }
  return rows;
}

// Paints each row as its entry view draws it, with the thumbnail the loader
// keeps for it; the view asks for thumbnails, never the painting.
class TransferLogsView::Delegate final : public QStyledItemDelegate {
 public:
  Delegate(TransferLogsView* list, ThumbnailLoader* loader) : QStyledItemDelegate(list), list_(list), loader_(loader) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* row = list_->model_->element(index.row());
    if (!row) return;
    const TransferEntryView entry(row->delivery, row->isSourceRemoved);
    std::optional<QImage> picture;
    if (entry.thumbnailURL()) {
      // A kept answer may hold no picture. The entry is then painted with a null picture, as it is
      // before any answer has come.
      if (auto kept = loader_->cached(ThumbnailSource::file(*entry.thumbnailURL())); kept && *kept)
        picture = imageOf(**kept);
    }
    const auto environment = styleEnvironment(list_);
    entry.paint(*painter, QRectF(option.rect), transferStyles(list_), environment.foreground(HierarchicalLevel::secondary),
                picture ? &*picture : nullptr);
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto* row = list_->model_->element(index.row());
    if (!row) return {};
    const int width = std::max(0, list_->viewport()->width());
    // Rounded up, so that a fractional height does not cut off the last line of pixels.
    return QSize(width, static_cast<int>(std::ceil(TransferEntryView(row->delivery, row->isSourceRemoved).height())));
  }

 private:
  TransferLogsView* list_;
  ThumbnailLoader* loader_;
};

TransferLogsView::TransferLogsView(RunnerStoreView view, QWidget* parent, ThumbnailLoader* loader)
    : QListView(parent), view_(std::move(view)), loader_(loader ? loader : &ThumbnailLoader::shared()) {
  clock_.start();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // A bar that is always there keeps the viewport's width the same when the rows outgrow it, and
  // sizeHint takes that width.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setSpacing(3);
  setFocusPolicy(Qt::NoFocus);
  setResizeMode(QListView::Adjust);
  viewport()->setAutoFillBackground(false);
  model_ = new IdentifiedListModel<TransferLogRow>(
      [](const TransferLogRow& row, int role) -> QVariant {
        if (role == Qt::DisplayRole) return QString::fromStdString(row.delivery.file.fileName());
        return {};
      },
      this);
  setModel(model_);
  delegate_ = new Delegate(this, loader_);
  setItemDelegate(delegate_);
  // Set for the moment the next waiting row has been on screen long enough; followThumbnails
  // starts and stops it.
  dwell_ = new QTimer(this);
  dwell_->setSingleShot(true);
  connect(dwell_, &QTimer::timeout, this, [this] { followThumbnails(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followThumbnails(); });
  // The rows are made from the state when they are shown, at the display's
  // pace, not on every event of the run.
  pacing_ = std::make_unique<RunnerPacing>(this, [this] { showRows(); });
  // Observed last, since the callback uses pacing_ and, through it, the model.
  token_ = view_.observe(EveryPass{}, [this](std::uint64_t) { pacing_->changed(); });
}

TransferLogsView::~TransferLogsView() { cancelRequests(); }

void TransferLogsView::showRows() {
  const R::State* state = view_.currentState();
  if (!state) return;
  model_->setElements(transferLogRows(*state));
  // New rows push the others down, so the set of rows on screen may have changed without any
  // scrolling.
  followThumbnails();
}

std::vector<int> TransferLogsView::rowsOnScreen() const {
  std::vector<int> rows;
  const QRect area = viewport()->rect();
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QRect rect = visualRect(model_->index(row));
    // Rows run from top to bottom, so the first one that starts below the viewport ends the
    // search.
    if (rect.top() > area.bottom()) break;
    if (rect.intersects(area)) rows.push_back(row);
  }
  return rows;
}

// One pass brings requests, waiting times and the timer in line with the rows on screen now.
// Scrolling, resizing, showing, new rows and the dwell timer all call it, and a repeated call does
// not ask twice for a thumbnail already under way.
void TransferLogsView::followThumbnails() {
  if (!isVisible()) {
    cancelRequests();
    return;
  }
  const qint64 now = clock_.elapsed();
  const qint64 dwell = dwellTime_.count();
  std::set<std::string> wanted;
  std::optional<qint64> nextDue;
  for (int row : rowsOnScreen()) {
    const auto* element = model_->element(row);
    const TransferEntryView entry(element->delivery, element->isSourceRemoved);
    if (!entry.thumbnailURL()) continue;
    const URL& copy = *entry.thumbnailURL();
    std::string key = copy.absoluteString();
    // Any kept answer counts, even one without a picture, so such a copy is not asked for again
    // while the answer is kept. Its key stays out of wanted, and the loops below drop what is left
    // of it.
    if (loader_->cached(ThumbnailSource::file(copy))) continue;
    wanted.insert(key);
    if (requests_.contains(key)) continue;
    // try_emplace keeps the time of an earlier pass and stores now only for a key not yet known.
    // With a dwell of 250, a row first seen at 1000 is asked for in the first pass at 1250 or
    // later.
    const qint64 since = onScreenSince_.try_emplace(key, now).first->second;
    if (now - since < dwell) {
      nextDue = std::min(nextDue.value_or(since + dwell), since + dwell);
      continue;
    }
    // The answer may come after the view is gone; the guard is then null and the callback does
    // nothing.
    QPointer<TransferLogsView> guard(this);
    requests_[key] = loader_->load(ThumbnailSource::file(copy), TransferEntryView::thumbnailSide,
                                   [guard, key](std::optional<Thumbnail>) {
                                     if (!guard) return;
                                     guard->requests_.erase(key);
                                     // Repaints, so that the delegate finds the picture in the
                                     // loader.
                                     guard->viewport()->update();
                                   });
  }
  // Rows that left the screen (or got their picture) start over when they
  // come back, and their requests are withdrawn.
  for (auto it = onScreenSince_.begin(); it != onScreenSince_.end();)
    it = wanted.contains(it->first) && !requests_.contains(it->first) ? std::next(it) : onScreenSince_.erase(it);
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    loader_->cancel(it->second);
    it = requests_.erase(it);
  }
  // Only the earliest moment is set: for rows due at 1250 and 1400 the timer runs to 1250, and
  // that pass sets it for 1400.
  if (nextDue)
    dwell_->start(static_cast<int>(std::max<qint64>(1, *nextDue - now)));
  else
    dwell_->stop();
}

// Forgets the waiting times too, so that after a hide each row has to stay on screen for the full
// dwell again.
void TransferLogsView::cancelRequests() {
  for (const auto& [key, ticket] : requests_) loader_->cancel(ticket);
  requests_.clear();
  onScreenSince_.clear();
  dwell_->stop();
}

// An unknown row, or a delivery without a copy to reveal, gives an empty menu and not null, so the
// caller has a menu to delete in either case.
QMenu* TransferLogsView::contextMenu(int row, QWidget* parent) const {
  auto* menu = new QMenu(parent);
  const auto* element = model_->element(row);
  if (!element) return menu;
  if (auto url = revealedCopy(element->delivery)) {
    auto* reveal = menu->addAction("Show in File Manager");
    // The action holds copies of the store view and the URL, so it still reveals the right file if
    // the rows change while the menu is open.
    connect(reveal, &QAction::triggered, menu, [view = view_, url = *url] { view.send(R::revealInFileManagerButtonTapped{url}); });
  }
  return menu;
}

void TransferLogsView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) return;
  auto* menu = contextMenu(index.row(), this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // An empty menu is never opened and so never closes; WA_DeleteOnClose would not free it.
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  // popup returns at once, which is why the menu lives on the heap and deletes itself when closed.
  menu->popup(event->globalPos());
}

void TransferLogsView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  followThumbnails();
}

void TransferLogsView::hideEvent(QHideEvent* event) {
  QListView::hideEvent(event);
  cancelRequests();
}

void TransferLogsView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // A taller viewport can uncover rows without moving the scroll bar.
  followThumbnails();
}

}  // namespace pelora
