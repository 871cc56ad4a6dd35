/*
 * Presents the result of surveying a source: filters and a summary on top, and below them one page
 * out of progress, camera progress, a message or the thumbnail grid. State flows from the store
 * through bindings into the widgets, and clicks go back as actions, so picks and filters are held
 * in the store and not in Qt's own selection. In the grid, the delegate paints a cell and asks the
 * loader for its picture on first need; a finished load repaints the viewport, and the picture is
 * then taken from the loader. Requests for rows that scroll away or are hidden are cancelled, and
 * painting them again starts new ones.
 */
#include "TransferFeatureViews/SurveyView.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolTip>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <map>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreQt/ViewTask.h"
#include "LocalizedText/CountedNoun.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/PriorDeliveryView.h"
#include "TransferFeatureViews/TransferWidgets.h"

namespace pelora {

namespace {


QColor surveyPrimaryOf(const QWidget* widget) { return styleEnvironment(widget).foreground(HierarchicalLevel::primary); }
QColor surveySecondaryOf(const QWidget* widget) { return styleEnvironment(widget).foreground(HierarchicalLevel::secondary); }

// Joins each included file with its earlier deliveries and with whether it is picked, both looked
// up by the file's URL. Without a survey the result is empty, so the grid has no cells.
std::vector<SurveyCell> cellsOf(const SurveyFeature::State& state) {
  std::vector<SurveyCell> cells;
  const auto& survey = state.selection.survey;
  if (!survey) return cells;
  cells.reserve(survey->included.size());
  for (const auto& file : survey->included) {
    const URL url = file.url();
    auto delivered = survey->priorDeliveries.find(url);
    cells.push_back({file, delivered == survey->priorDeliveries.end() ? std::nullopt : std::optional(delivered->second),
                     state.selection.urls.contains(url)});
  }
  return cells;
}

// The 1-point line under the checkboxes: the primary foreground at 15 %.
class Separator final : public QWidget {
 public:
  explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor color = surveyPrimaryOf(this);
    color.setAlphaF(0.15f);
    painter.fillRect(rect(), color);
  }
};

// The two summary lines, drawn as placeholder bars while the survey runs.
class SummaryLines final : public QWidget {
 public:
  explicit SummaryLines(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void set(QString count, QStringList deliveries, bool redacted) {
    count_ = std::move(count);
    deliveries_ = std::move(deliveries);
    redacted_ = redacted;
    // The vertical size policy is Fixed, so the height comes from sizeHint. The layout has to be
    // told to ask for it again when the number of delivery lines changes; update alone would
    // repaint at the old height.
    updateGeometry();
    update();
  }
  const QString& countText() const { return count_; }
  const QStringList& deliveryLines() const { return deliveries_; }
  bool isRedacted() const { return redacted_; }
  QSize sizeHint() const override {
    // Never shorter than two lines.
    const int line = QFontMetrics(systemFont(12)).height();
    const int lines = 1 + std::max<int>(1, deliveries_.size());
    // Must agree with the steps in paintEvent, which moves down by a line height plus 5. With a
    // line height of 15 and two delivery lines this gives 3 * 15 + 2 * 5 = 55.
    return {200, lines * line + (lines - 1) * 5};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont bold = systemFont(12, QFont::DemiBold);
    const QFont regular = systemFont(12);
    const int line = QFontMetrics(regular).height();
    int top = 0;
    auto draw = [&](const QString& text, const QFont& font) {
      QFontMetrics metrics(font);
      if (redacted_) {
        QColor bar = surveyPrimaryOf(this);
        bar.setAlphaF(0.12f);
        // The bar is as wide as the text it replaces, cut to the widget's width. The helper
        // width_() is needed because the local variable already hides the member function width()
        // within its own initialiser.
        const int width = std::min(width_(), metrics.horizontalAdvance(text));
        painter.fillPath(continuousRoundedRect(QRectF(0, top + 2, width, line - 4), 3), bar);
      } else {
        painter.setFont(font);
        painter.setPen(surveyPrimaryOf(this));
        painter.drawText(QRect(0, top, width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideMiddle, width()));
      }
      top += line + 5;
    };
    draw(count_, bold);
    for (const auto& text : deliveries_) draw(text, regular);
  }

 private:
  int width_() const { return width(); }
  QString count_;
  QStringList deliveries_;
  bool redacted_ = true;
};

// A centred placeholder: a symbol, a title and a description.
QWidget* messageView(QWidget* parent, QLabel*& title, QLabel*& text) {
  auto* widget = new QWidget(parent);
  auto* column = new QVBoxLayout(widget);
  column->addStretch(1);
  // Both labels are handed back through the reference parameters so the caller can set their texts
  // later; the returned widget owns them.
  title = new QLabel(widget);
  title->setFont(systemFont(17, QFont::Bold));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  text = new QLabel(widget);
  text->setFont(systemFont(13));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  environment::setForegroundStyles(text, HierarchicalLevel::secondary, HierarchicalLevel::secondary);
  column->addWidget(text);
  column->addStretch(1);
  return widget;
}

}  // namespace

// With 3 of 10 files this gives "3 of 10 files selected" while there is a selection and "3 of 10
// files" when only the filters narrow the list. The total stands alone when nothing is left out,
// but an explicit selection of all files still reads "10 of 10 files selected".
std::string surveyCountText(std::int64_t chosen, std::int64_t total, bool hasSelection) {
  if (hasSelection) return std::to_string(chosen) + " of " + countedNoun(total, "file") + " selected";
  if (chosen == total) return countedNoun(total, "file");
  return std::to_string(chosen) + " of " + countedNoun(total, "file");
}

std::vector<std::string> priorDeliverySummaryLines(bool isIncremental, const std::vector<RootURL>& destinations,
                                                   std::int64_t full, std::int64_t partial, std::int64_t none) {
  // A count of zero adds no line. For an incremental transfer with three full copies and one
  // destination named Backup, the first line is "Skipping 3 files that were previously transferred
  // to Backup". The destination's name is read only when there is exactly one, so an empty list
  // falls to "all destinations".
  std::vector<std::string> lines;
  if (full > 0)
    lines.push_back(std::string(isIncremental ? "Skipping" : "Including") + " " + std::to_string(full) + " " +
                    (full == 1 ? "file that was" : "files that were") + " previously transferred to " +
                    (destinations.size() == 1 ? destinations.front().url().lastPathComponent() : "all destinations"));
  if (partial > 0)
    lines.push_back(std::to_string(partial) + " " + (partial == 1 ? "file was" : "files were") +
                    " previously transferred to some destinations");
  if (none > 0)
    lines.push_back(std::to_string(none) + " " + (none == 1 ? "file was" : "files were") + " previously transferred");
  return lines;
}

std::vector<std::string> unreadableSummaryLines(const std::vector<UnreadableFile>& unreadable) {
  // Limits how many files get a line of their own. Five unreadable files give three named lines
  // and then "2 more files cannot be read"; exactly three give no closing line.
  constexpr std::size_t named = 3;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < unreadable.size() && i < named; ++i)
    lines.push_back(unreadable[i].file.url().lastPathComponent() + " cannot be read: " + unreadable[i].reason);
  if (unreadable.size() > named) {
    const std::size_t more = unreadable.size() - named;
    lines.push_back(std::to_string(more) + " more " + (more == 1 ? "file cannot" : "files cannot") + " be read");
  }
  return lines;
}

std::optional<CameraProgressLine> cameraProgressLine(const CameraListingProgress& progress) {
  // Returns nothing until at least one file is listed and a positive total is known, which also
  // rules out a division by zero below. showContent then shows the waiting text without a bar.
  if (progress.listedFileCount == 0 || !progress.reportedFileCount || *progress.reportedFileCount <= 0)
    return std::nullopt;
  // Capped at 1 because the listing may run past the reported number: 30 of 120 gives 0.25, and
  // 130 of 120 gives 1. The text keeps the uncapped counts.
  const double fraction =
      std::min(1.0, double(progress.listedFileCount) / double(*progress.reportedFileCount));
  return CameraProgressLine{fraction, std::to_string(progress.listedFileCount) + " of " +
                                          std::to_string(*progress.reportedFileCount) + " files"};
}

// Paints a cell: the thumbnail square, the file's name (with a clock when it
// was transferred before), and an outline while picked. Asks the loader
// for the pictures of the cells it paints.
class SurveyGridView::Delegate final : public QStyledItemDelegate {
 public:
  Delegate(SurveyGridView* grid, ThumbnailLoader* loader) : QStyledItemDelegate(grid), grid_(grid), loader_(loader) {}
  // Load callbacks hold a raw pointer to this delegate, so requests still running have to be
  // cancelled before it goes away.
  ~Delegate() override { cancelAll(); }

  // The thumbnail is a square as wide as the cell less 5 on each side, with the name 3 below it.
  // historyMarkRect repeats this geometry for hit testing, so a change to the insets, the gap or
  // the font size has to be made in both places.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* cell = grid_->model_->element(index.row());
    if (!cell) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(option.rect).adjusted(5, 5, -5, -5);
    const QRectF square(box.left(), box.top(), box.width(), box.width());
    const auto source = ThumbnailSource::of(cell->id);
    const auto picture = pictureOf(source, index.row());
    // A picture still loading, a file that has none and an image that came out null all end in the
    // same faint square.
    if (picture && !picture->isNull()) {
      const QRectF target = ThumbnailView::fitted(QSizeF(picture->size()), square);
      painter->drawImage(target, *picture);
    } else {
      QColor faint = surveyPrimaryOf(grid_);
      faint.setAlphaF(0.03f);
      fillSurface(*painter, square, 0, faint);
    }
    const QFont font = systemFont(10);
    painter->setFont(font);
    QRectF nameRect(box.left(), square.bottom() + 3, box.width(), QFontMetricsF(font).height());
    if (cell->delivered) {
      paintSymbolDrawing(*painter, drawClockSymbol, QRectF(nameRect.left(), nameRect.top(), nameRect.height(), nameRect.height()),
                         surveySecondaryOf(grid_), 1.5, SymbolLayer::painter);
      // Moves only the left edge, so the name gives up the clock's width and the gap and is
      // shortened to what remains.
      nameRect.adjust(nameRect.height() + 3, 0, 0, 0);
    }
    painter->setPen(surveyPrimaryOf(grid_));
    const QString name = QString::fromStdString(cell->id.fileName());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font).elidedText(name, Qt::ElideMiddle, nameRect.width()));
    if (cell->isSelected) {
      painter->setPen(QPen(surveyPrimaryOf(grid_), 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRectF(option.rect).adjusted(4.5, 4.5, -4.5, -4.5));
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return grid_->gridSize(); }

  // Cancels the requests of rows outside `visible`.
  void keepOnly(int first, int last) {
    for (auto it = requests_.begin(); it != requests_.end();) {
      if (it->first < first || it->first > last) {
        // A cancelled request never calls its callback, so the entry has to be erased here. A row
        // left in the map would count as still loading, and pictureOf would not ask for it again.
        loader_->cancel(it->second);
        it = requests_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The range from 1 to 0 is empty, so no row is kept: row 0 lies below 1, and row 1 and later lie
  // above 0.
  void cancelAll() { keepOnly(1, 0); }
  std::size_t requestCount() const { return requests_.size(); }

 private:
  std::optional<QImage> pictureOf(const ThumbnailSource& source, int row) const {
    // The outer optional says whether the loader keeps a result, the inner one whether the file
    // has a picture. Returning on a kept empty result matters: without it, each paint of a file
    // that has no picture would start another load.
    if (auto kept = loader_->cached(source)) {
      if (!*kept) return std::nullopt;
      return imageOf(**kept);
    }
    if (!requests_.contains(row)) {
      QPointer<SurveyGridView> grid(grid_);
      auto* self = const_cast<Delegate*>(this);
      // The result itself is ignored because the loader keeps it: freeing the row and repainting
      // leads back here, where cached finds it. The guarded pointer is tested first since the grid
      // may be gone, and self is used only after that test.
      requests_[row] = loader_->load(source, 100, [grid, self, row](std::optional<Thumbnail>) {
        if (!grid) return;
        self->requests_.erase(row);
        grid->viewport()->update();
      });
    }
    return std::nullopt;
  }
  SurveyGridView* grid_;
  ThumbnailLoader* loader_;
  // At most one running request per row, and mutable because painting is const. Rows are not
  // files: if the list changes during a load, the entry may stand for the row's former file. Its
  // completion still frees the row and repaints, and that paint asks for the file now shown there.
  mutable std::map<int, ThumbnailLoader::Ticket> requests_;
};

SurveyGridView::SurveyGridView(SurveyStore store, ThumbnailLoader* loader, QWidget* parent)
    : QListView(parent), store_(std::move(store)) {
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  // Picks are kept in the store and reach the cells as isSelected through cellsOf, so Qt's
  // selection is turned off to avoid a second, competing one.
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setViewportMargins(10, 0, 10, 10);
  viewport()->setAutoFillBackground(false);
  setMouseTracking(true);
  model_ = new IdentifiedListModel<SurveyCell>(
      [](const SurveyCell& cell, int role) -> QVariant {
        if (role == Qt::ToolTipRole) {
          // A folder file's location as its URL spells it; a camera file's
          // path below its slot.
          if (cell.id.root.folderRoot()) return QString::fromStdString(std::string(cell.id.url().encodedPath()));
          return QString::fromStdString(cell.id.path.path());
        }
        if (role == Qt::DisplayRole) return QString::fromStdString(cell.id.fileName());
        return {};
      },
      this);
  setModel(model_);
  delegate_ = new Delegate(this, loader ? loader : &ThumbnailLoader::shared());
  setItemDelegate(delegate_);
  // The list is computed from the state by cellsOf, so a change in picks or deliveries reaches the
  // cells the same way as a change in files.
  token_ = model_->bind(store_, [](const SurveyFeature::State& s) { return IdentifiedArray<SurveyCell>(cellsOf(s)); });
}

// Runs while the grid is still whole. The delegate is a child object and is destroyed later, by
// the base class, when its own cancelAll finds nothing left to do.
SurveyGridView::~SurveyGridView() { delegate_->cancelAll(); }

std::size_t SurveyGridView::requestCount() const { return delegate_->requestCount(); }

const SurveyCell* SurveyGridView::cellAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? model_->element(index.row()) : nullptr;
}

// Shift is tested first, so Shift with Control counts as a Shift click. Qt reports the Command key
// on macOS as ControlModifier, which is why that case sends fileCommandClicked. A point on no cell
// is a click on the background.
std::optional<SurveyFeature::Action> SurveyGridView::clickAction(const QPoint& point, Qt::KeyboardModifiers modifiers) const {
  const auto* cell = cellAt(point);
  if (!cell) return SurveyFeature::Action(SurveyFeature::gridBackgroundClicked{});
  const URL url = cell->id.url();
  if (modifiers & Qt::ShiftModifier) return SurveyFeature::Action(SurveyFeature::fileShiftClicked{url});
  if (modifiers & Qt::ControlModifier) return SurveyFeature::Action(SurveyFeature::fileCommandClicked{url});
  return SurveyFeature::Action(SurveyFeature::fileClicked{url});
}

std::vector<std::string> SurveyGridView::contextMenuEntries(const SourceFile& file) {
  if (file.root.folderRoot()) return {"Show in File Manager"};
  return {};
}

QRect SurveyGridView::historyMarkRect(int row) const {
  const QRect cell = visualRect(model_->index(row));
  const QRectF box = QRectF(cell).adjusted(5, 5, -5, -5);
  const qreal line = QFontMetricsF(systemFont(10)).height();
  // Same place as the clock in the delegate's paint: 5 in from the cell, below the square by 3,
  // and as wide as the name line is high. Rounding outwards to whole pixels keeps the edges of the
  // mark clickable.
  return QRectF(box.left(), box.top() + box.width() + 3, line, line).toAlignedRect();
}

// Returns null for a row that has no cell or no earlier deliveries. PriorDeliveryView builds its
// own texts from the delivery, so the popup does not depend on the cell afterwards. It deletes
// itself when closed, so the returned pointer is good only until then.
QWidget* SurveyGridView::showDeliveryPopup(int row) {
  const auto* cell = model_->element(row);
  if (!cell || !cell->delivered) return nullptr;
  auto* popup = new QWidget(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PriorDeliveryView(*cell->delivered, popup));
  popup->adjustSize();
  popup->move(viewport()->mapToGlobal(historyMarkRect(row).bottomLeft()));
  popup->show();
  return popup;
}

QString SurveyGridView::toolTipAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return {};
  // The mark is tested before the cell's own text because it lies inside the cell.
  if (model_->element(index.row())->delivered && historyMarkRect(index.row()).contains(point))
    return tr("Previously Transferred");
  return model_->data(index, Qt::ToolTipRole).toString();
}

bool SurveyGridView::viewportEvent(QEvent* event) {
  // Tool tips are answered here because the text depends on the point within the cell and not just
  // on the item. Returning true ends the event, and hiding on empty text removes a tip left over
  // from a neighbouring cell.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
  }
  return QListView::viewportEvent(event);
}

void SurveyGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  // The history mark opens the earlier deliveries instead of picking.
  if (index.isValid() && model_->element(index.row())->delivered &&
      historyMarkRect(index.row()).contains(event->position().toPoint())) {
    // Returning here keeps the same press from also reaching clickAction, which would send a click
    // on the file.
    showDeliveryPopup(index.row());
    return;
  }
  if (auto action = clickAction(event->position().toPoint(), event->modifiers())) store_.send(*action);
}
// Presses do all the work, so release and move are swallowed and QListView's own handling of them
// does not run.
void SurveyGridView::mouseReleaseEvent(QMouseEvent*) {}
void SurveyGridView::mouseMoveEvent(QMouseEvent*) {}
// Qt delivers the second press of a quick pair as a double click; passing it on makes two fast
// clicks count as two.
void SurveyGridView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void SurveyGridView::contextMenuEvent(QContextMenuEvent* event) {
  const auto* cell = cellAt(event->pos());
  if (!cell || contextMenuEntries(cell->id).empty()) return;
  QMenu menu;
  auto* reveal = menu.addAction(tr("Show in File Manager"));
  // The URL is copied because exec runs an event loop, in which the list may change and leave the
  // cell pointer invalid.
  connect(reveal, &QAction::triggered, this, [this, url = cell->id.url()] { store_.send(SurveyFeature::revealInFileManagerButtonTapped{url}); });
  menu.exec(event->globalPos());
}

void SurveyGridView::layoutCells() {
  // As many columns of at least 100 points as fit, 10 apart, sharing the width.
  const int width = viewport()->width();
  // Each column needs 100 plus a gap of 10, except that the last has no gap, hence the 10 added to
  // the width: 540 gives 550 / 110 = 5 columns and 539 gives 4. The floor of 1 also protects the
  // division below.
  const int columns = std::max(1, (width + 10) / 110);
  const int cell = std::max(100, (width - (columns - 1) * 10) / columns);
  const int nameHeight = QFontMetrics(systemFont(10)).height() + 3;
  setGridSize(QSize(cell + (columns > 1 ? 10 : 0) - (columns > 1 ? 10 / columns : 0), cell + nameHeight + 10));
}

void SurveyGridView::dropHiddenRequests() {
  const QModelIndex first = indexAt(QPoint(1, 1));
  const QModelIndex last = indexAt(QPoint(viewport()->width() - 2, viewport()->height() - 2));
  const int from = first.isValid() ? first.row() : 0;
  // No item in the lower right corner can mean that the last row of cells is not full, so the
  // range then runs to the end of the list. Both fallbacks widen the range, so in doubt a request
  // is kept and not cancelled.
  const int to = last.isValid() ? last.row() : model_->rowCount() - 1;
  // A row or so around the visible cells keeps the requests of cells that
  // are only partly on screen.
  const int columns = std::max(1, viewport()->width() / std::max(1, gridSize().width()));
  delegate_->keepOnly(from - columns, to + columns);
}

void SurveyGridView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // The order counts: the cells get their new size first, because dropHiddenRequests uses the grid
  // size and the positions of the items to find the visible rows.
  layoutCells();
  dropHiddenRequests();
}

void SurveyGridView::scrollContentsBy(int dx, int dy) {
  // The base class moves the contents first, so the rows are looked up at the new scroll position.
  QListView::scrollContentsBy(dx, dy);
  dropHiddenRequests();
}

void SurveyGridView::hideEvent(QHideEvent* event) {
  QListView::hideEvent(event);
  // Nothing has to be restarted on showing again: painting asks for whatever pictures the loader
  // does not keep.
  delegate_->cancelAll();
}

class SurveyView::ProgressBar final : public QWidget {
 public:
  explicit ProgressBar(QWidget* parent) : QWidget(parent) { setFixedSize(240, 6); }
  void setFraction(double fraction) {
    fraction_ = fraction;
    update();
  }
  double fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = surveyPrimaryOf(this);
    track.setAlphaF(0.15f);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 3), track);
    // The fraction is used as given, so it should lie between 0 and 1, as cameraProgressLine
    // ensures; 0.25 fills 60 of the 240 points.
    painter.fillPath(continuousRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3), surveyPrimaryOf(this));
  }

 private:
  double fraction_ = 0;
};

SurveyView::SurveyView(View view, TransferStyles styles, QWidget* parent, ThumbnailLoader* loader)
    : QWidget(parent), view_(std::move(view)), styles_(std::move(styles)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumHeight(220);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(15, 0, 15, 0);
  headerColumn->setSpacing(15);
  auto* filters = new QWidget(header);
  auto* filterRow = new QHBoxLayout(filters);
  filterRow->setContentsMargins(0, 0, 0, 0);
  filterRow->setSpacing(20);
  filters->setFont(systemFont(12, QFont::DemiBold));
  auto toggle = [&](const char* title, const char* tip) {
    auto* box = new QCheckBox(tr(title), filters);
    box->setToolTip(tr(tip));
    return box;
  };
  raw_ = toggle("RAW", "ARW, CR2, DNG, and other RAW image formats");
  image_ = toggle("SOOC", "JPEG, HEIC, and other camera-rendered files");
  incremental_ = toggle("New Files Only", "Skip files that were previously transferred");
  filterRow->addWidget(raw_);
  filterRow->addWidget(image_);
  filterRow->addStretch(1);
  filterRow->addWidget(incremental_);
  headerColumn->addWidget(filters);
  headerColumn->addWidget(new Separator(header));
  auto* summaryRow = new QHBoxLayout;
  auto* lines = new SummaryLines(header);
  summary_ = lines;
  summaryRow->addWidget(lines, 1);
  clear_ = new QPushButton(tr("Clear Selection"), header);
  summaryRow->addWidget(clear_);
  headerColumn->addLayout(summaryRow);
  column->addWidget(header);

  auto* area = new QWidget(this);
  // Holds the four pages, of which one is shown at a time; showContent chooses it and content
  // reports it.
  stack_ = new QStackedLayout(area);
  progress_ = new QWidget(area);
  auto* progressLayout = new QVBoxLayout(progress_);
  progressLayout->addWidget(new BusyIndicator(progress_), 0, Qt::AlignCenter);
  stack_->addWidget(progress_);
  camera_ = new QWidget(area);
  auto* cameraLayout = new QVBoxLayout(camera_);
  cameraLayout->addStretch(1);
  cameraLabel_ = new QLabel(camera_);
  cameraLayout->addWidget(cameraLabel_, 0, Qt::AlignHCenter);
  cameraBar_ = new ProgressBar(camera_);
  cameraLayout->addWidget(cameraBar_, 0, Qt::AlignHCenter);
  cameraValue_ = new QLabel(camera_);
  environment::setForegroundStyles(cameraValue_, HierarchicalLevel::secondary, HierarchicalLevel::secondary);
  cameraLayout->addWidget(cameraValue_, 0, Qt::AlignHCenter);
  cameraLayout->addStretch(1);
  stack_->addWidget(camera_);
  message_ = messageView(area, messageTitle_, messageText_);
  stack_->addWidget(message_);
  grid_ = new SurveyGridView(view_, loader, area);
  stack_->addWidget(grid_);
  column->addWidget(area, 1);

  // The checkboxes show the state; a click asks, and the state answers.
  auto follow = [this](QCheckBox* box, auto projection, auto makeAction) {
    bindings_.observe(view_, box, projection, [](QCheckBox* b, bool on) { b->setChecked(on); });
    connect(box, &QCheckBox::clicked, this, [this, box, projection, makeAction](bool on) {
      // A click has already flipped the box, so it is set back to the state before the action is
      // sent. If the store does not accept the change, the box still shows the truth. Setting it
      // from code emits no clicked signal, so this does not loop.
      box->setChecked(projection(view_.state()));
      view_.send(makeAction(on));
    });
  };
  follow(raw_, [](const SurveyFeature::State& s) { return s.isRAWIncluded(); }, [](bool on) { return SurveyFeature::Action(SurveyFeature::isRAWToggled{on}); });
  follow(image_, [](const SurveyFeature::State& s) { return s.isImageIncluded(); },
         [](bool on) { return SurveyFeature::Action(SurveyFeature::isImageToggled{on}); });
  follow(incremental_, [](const SurveyFeature::State& s) { return s.isIncremental.get(); },
         [](bool on) { return SurveyFeature::Action(SurveyFeature::isIncrementalToggled{on}); });
  connect(clear_, &QPushButton::clicked, this, [this] { view_.send(SurveyFeature::clearSelectionButtonTapped{}); });
  bindings_.observe(view_, clear_, [](const SurveyFeature::State& s) { return !s.selection.urls.empty(); },
                    [](QPushButton* button, bool hasSelection) { setViewOpacity(button, hasSelection); });
  bindings_.observe(
      view_, lines,
      [](const SurveyFeature::State& s) {
        const auto& current = s.selection.current;
        // Before there is a current selection the chosen count is 0. The text is still built while
        // surveying, because SummaryLines takes the width of its placeholder bars from it.
        const std::int64_t chosen = current ? std::int64_t(current->included.size()) : 0;
        const std::int64_t bytes = s.selection.currentByteCount;
        auto text = surveyCountText(chosen, s.totalFileCount(), !s.selection.urls.empty()) + " / " +
                    formatByteCount(bytes);
        auto deliveries = priorDeliverySummaryLines(
            s.isIncremental.get(), s.destinations, s.coverageCount(PriorDeliveryCoverage::fullCoverage()),
            s.partialCoverageCount(), s.coverageCount(PriorDeliveryCoverage::noCoverage()));
        if (s.selection.survey)
          for (auto& line : unreadableSummaryLines(s.selection.survey->unreadable)) deliveries.push_back(std::move(line));
        return std::make_tuple(text, deliveries, s.isSurveying());
      },
      [](SummaryLines* summary, const auto& value) {
        QStringList deliveries;
        for (const auto& line : std::get<1>(value)) deliveries << QString::fromStdString(line);
        summary->set(QString::fromStdString(std::get<0>(value)), deliveries, std::get<2>(value));
      });
  bindings_.observe(
      view_, this,
      [](const SurveyFeature::State& s) {
        // Lists what decides the page, with zero counts standing in when there is no survey. A new
        // state value that showContent comes to depend on belongs in this tuple, or a change in
        // that value alone would leave the old page up.
        return std::make_tuple(s.isSurveying(), s.cameraListingProgress, s.failure, s.totalFileCount(),
                               s.selection.survey ? s.selection.survey->unreadable.size() : std::size_t(0),
                               s.selection.survey ? s.selection.survey->included.size() : std::size_t(0),
                               s.coverageCount(PriorDeliveryCoverage::fullCoverage()));
      },
      [](SurveyView* self, const auto&) { self->showContent(); });
  // The task is tied to the source in the state, not just to the widget as in the two picker
  // views.
  attachTask(this, view_, [](const SurveyFeature::State& s) { return s.source; },
             [](const SourceRoot&) { return SurveyFeature::Action(SurveyFeature::task{}); });
}

// The first matching case wins, so the order carries meaning: a running survey hides an earlier
// failure, a failure hides the counts, and the grid is reached only when at least one file is
// included.
void SurveyView::showContent() {
  const auto& s = view_.state();
  auto message = [&](const QString& title, const QString& text) {
    messageTitle_->setText(title);
    messageText_->setText(text);
    stack_->setCurrentWidget(message_);
  };
  if (s.isSurveying()) {
    if (s.cameraListingProgress) {
      const auto line = cameraProgressLine(*s.cameraListingProgress);
      cameraLabel_->setText(line ? tr("Reading the camera\u2019s files") : tr("Waiting for the camera"));
      // Without a usable count the bar and the value are hidden and the fraction returns to 0, so
      // an earlier listing leaves nothing behind.
      cameraBar_->setVisible(line.has_value());
      cameraBar_->setFraction(line ? line->fraction : 0);
      cameraValue_->setText(line ? QString::fromStdString(line->valueText) : QString());
      cameraValue_->setVisible(line.has_value());
      stack_->setCurrentWidget(camera_);
    } else {
      stack_->setCurrentWidget(progress_);
    }
  } else if (s.failure) {
    message(tr("Cannot Read Source"), QString::fromStdString(*s.failure));
  } else if (s.totalFileCount() == 0 && !s.selection.survey->unreadable.empty()) {
    // Nothing but files that cannot be read: they are the news.
    QStringList lines;
    for (const auto& line : unreadableSummaryLines(s.selection.survey->unreadable))
      lines << QString::fromStdString(line);
    message(tr("Cannot Read Source"), lines.join(QLatin1Char('\n')));
  } else if (s.totalFileCount() == 0) {
    message(tr("No Images"), tr("Nothing was found in the source."));
  } else if (s.selection.survey->included.empty() &&
             s.coverageCount(PriorDeliveryCoverage::fullCoverage()) == s.totalFileCount()) {
    // Tells why no file is included: with 8 files of which 8 are fully delivered the source is
    // done, while 8 files with 5 delivered falls through to the next case, which points to the RAW
    // and SOOC filters.
    message(tr("Transferred"),
            QString::fromStdString("All " + countedNoun(s.totalFileCount(), "file") + " are at the destination."));
  } else if (s.selection.survey->included.empty()) {
    message(tr("No Images Selected"), tr("Choose RAW or SOOC."));
  } else {
    stack_->setCurrentWidget(grid_);
  }
}

// Names the current page by comparing widgets; whatever is not one of the first three is the grid,
// so a further page would need its own test here.
std::string SurveyView::content() const {
  auto* current = stack_->currentWidget();
  if (current == progress_) return "progress";
  if (current == camera_) return "camera";
  if (current == message_) return "message";
  return "grid";
}
QString SurveyView::messageTitle() const { return messageTitle_->text(); }
QString SurveyView::messageText() const { return messageText_->text(); }
QString SurveyView::cameraProgressText() const {
  // isVisibleTo asks whether the value would show if its page did, so the answer is right even
  // when the page or the window is not on screen. With the value hidden, the label's text is
  // returned instead.
  return cameraValue_->isVisibleTo(camera_) ? cameraValue_->text() : cameraLabel_->text();
}
double SurveyView::cameraProgressFraction() const { return cameraBar_->fraction(); }

}  // namespace pelora
