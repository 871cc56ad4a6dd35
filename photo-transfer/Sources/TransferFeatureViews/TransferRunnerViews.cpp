#include "TransferFeatureViews/TransferRunnerViews.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <map>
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

// What the header shows; its own projection, so the log's rows are not read.
struct HeaderState {
  std::optional<TransferSummary> summary;
  double progress = 0;
  std::optional<SourceFile> current;
  std::optional<std::string> failure;
  bool operator==(const HeaderState&) const = default;
};

}  // namespace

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
  header_ = new TransferHeaderView([view = view_] { view.send(R::cancelButtonTapped{}); },
                                   [view = view_] { view.send(R::doneButtonTapped{}); }, this);
  layout->addWidget(header_);
  bindings_.observe(
      view_, this, [](const R::State& s) { return HeaderState{s.summary, s.progress(), s.current, s.failure}; },
      [](TransferRunnerView* self, const HeaderState& header) {
        self->header_->setRun(header.summary, header.progress, header.current, header.failure);
      });
  alert_ = std::make_unique<AlertHost>(
      AlertHost{makeAlertHost(view_, &R::State::cancelConfirmation, &R::cancelConfirmation::action, this)});
}

TransferRunnerView::~TransferRunnerView() = default;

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
    if (heading && column_->count() > 0) column_->addSpacing(6);
    column_->addWidget(line);
  };
  for (auto kind : {RunProblems::Kind::notCopied, RunProblems::Kind::partlyCopied, RunProblems::Kind::copiedBeside}) {
    const std::size_t count = problems.count(kind);
    if (count == 0) continue;
    label(RunProblems::heading(kind, count), true);
    for (const auto& group : problems.groups)
      if (group.kind == kind) label(RunProblems::line(group), false);
  }
}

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
  for (std::size_t i = 0; i < count; ++i) {
    const auto& entry = state.entries[state.entries.size() - 1 - i];
    rows.append({entry.id, entry.delivery, removed && *removed == entry.id});
  }
  return rows;
}

// Paints each row as its entry view draws it, and asks the loader for the
// thumbnails of the rows it paints.
class TransferLogsView::Delegate final : public QStyledItemDelegate {
 public:
  Delegate(TransferLogsView* list, ThumbnailLoader* loader) : QStyledItemDelegate(list), list_(list), loader_(loader) {}
  ~Delegate() override { cancelAll(); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* row = list_->model_->element(index.row());
    if (!row) return;
    const TransferEntryView entry(row->delivery, row->isSourceRemoved);
    std::optional<QImage> picture;
    if (entry.thumbnailURL()) picture = pictureOf(*entry.thumbnailURL());
    const auto environment = styleEnvironment(list_);
    entry.paint(*painter, QRectF(option.rect), transferStyles(list_), environment.foreground(HierarchicalLevel::secondary),
                picture ? &*picture : nullptr);
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto* row = list_->model_->element(index.row());
    if (!row) return {};
    const int width = std::max(0, list_->viewport()->width());
    return QSize(width, static_cast<int>(std::ceil(TransferEntryView(row->delivery, row->isSourceRemoved).height())));
  }

  void cancelAll() {
    for (const auto& [url, ticket] : requests_) loader_->cancel(ticket);
    requests_.clear();
  }
  std::size_t requestCount() const { return requests_.size(); }

 private:
  std::optional<QImage> pictureOf(const URL& url) const {
    const auto source = ThumbnailSource::file(url);
    if (auto kept = loader_->cached(source)) {
      if (!*kept) return std::nullopt;
      return imageOf(**kept);
    }
    const auto& key = url.absoluteString();
    if (!requests_.contains(key)) {
      QPointer<TransferLogsView> list(list_);
      auto* self = const_cast<Delegate*>(this);
      requests_[key] = loader_->load(source, TransferEntryView::thumbnailSide, [list, self, key](std::optional<Thumbnail>) {
        if (!list) return;
        self->requests_.erase(key);
        list->viewport()->update();
      });
    }
    return std::nullopt;
  }

  TransferLogsView* list_;
  ThumbnailLoader* loader_;
  mutable std::map<std::string, ThumbnailLoader::Ticket> requests_;
};

TransferLogsView::TransferLogsView(RunnerStoreView view, QWidget* parent, ThumbnailLoader* loader)
    : QListView(parent), view_(std::move(view)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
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
  delegate_ = new Delegate(this, loader ? loader : &ThumbnailLoader::shared());
  setItemDelegate(delegate_);
  // Reads only the entries and the summary: progress redraws the header alone.
  token_ = model_->bind(view_, [](const R::State& s) { return transferLogRows(s); });
}

TransferLogsView::~TransferLogsView() { delegate_->cancelAll(); }

std::size_t TransferLogsView::requestCount() const { return delegate_->requestCount(); }

QMenu* TransferLogsView::contextMenu(int row, QWidget* parent) const {
  auto* menu = new QMenu(parent);
  const auto* element = model_->element(row);
  if (!element) return menu;
  if (auto url = revealedCopy(element->delivery)) {
    auto* reveal = menu->addAction("Show in File Manager");
    connect(reveal, &QAction::triggered, menu, [view = view_, url = *url] { view.send(R::revealInFileManagerButtonTapped{url}); });
  }
  return menu;
}

void TransferLogsView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) return;
  auto* menu = contextMenu(index.row(), this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  menu->popup(event->globalPos());
}

void TransferLogsView::hideEvent(QHideEvent* event) {
  QListView::hideEvent(event);
  delegate_->cancelAll();
}

}  // namespace pelora
