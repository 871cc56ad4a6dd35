/*
 * Draws the projects as a scrolling grid of square cells and turns clicks and context menus into
 * handler calls. Cell 0 is "New Project", cell i shows `rows_[i - 1]`, and the cells after the
 * last project are empty filler. Painting, hit testing and the scroll range all derive from
 * `columns` and `cellSize`, so they agree at any width. Covers are requested while painting, read
 * on the thread pool and put into `covers_` on the application's thread, which then repaints.
 */
#include "ProjectsFeatureViews/ProjectsGrid.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QThreadPool>

#include <stdexcept>
#include <string>
#include <utility>

#include "LocalizedText/CountedNoun.h"
#include "PeloraStyles/Palette.h"
#include "ProjectStorage/ProjectLayout.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {
// The least cell width; real cells grow from here to fill the row.
constexpr int kMinimumCell = 180;
constexpr int kGap = 2;
constexpr int kPadding = 20;
constexpr double kCorner = 5;

QFont systemFont(int pixelSize, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

// A cell's name: as much as fits on the first line (broken between words,
// or inside a word too long for a line), then the rest on a second line,
// cut with an ellipsis when it does not fit either.
QStringList nameLines(const QString& name, const QFont& font, int width) {
  QTextLayout layout(name, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return {name};
  }
  first.setLineWidth(width);
  layout.endLayout();
  // The white space at the break belongs to neither line.
  qsizetype end = first.textStart() + first.textLength();
  qsizetype headEnd = end, restStart = end;
  while (headEnd > 0 && name[headEnd - 1].isSpace()) --headEnd;
  while (restStart < name.size() && name[restStart].isSpace()) ++restStart;
  // Everything fits on one line, or only white space is left over, which must not open a second
  // line. An empty name also ends here.
  if (restStart >= name.size()) return {name};
  return {name.left(headEnd), QFontMetrics(font).elidedText(name.mid(restStart), Qt::ElideRight, width)};
}

}  // namespace

std::string photoCountText(std::int64_t count) { return countedNoun(count, "photo"); }

ProjectsGrid::ProjectsGrid(Handlers handlers, QWidget* parent)
    : QAbstractScrollArea(parent), handlers_(std::move(handlers)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, moves arrive only while a button is held, and hovering would not be noticed.
  viewport()->setMouseTracking(true);
  // Lets whatever lies behind show through the gaps and the rounded corners.
  viewport()->setAutoFillBackground(false);
  setViewportMargins(0, 0, 0, 0);
}

// At least 12, and otherwise the largest multiple of 4 within `projectCount + 4`. That always
// leaves room for the "New Project" cell: 11 projects give 15, cut to 12, exactly full; 12
// projects give 16.
int ProjectsGrid::totalCells(int projectCount) {
  int total = std::max(projectCount + 4, 12);
  return total / 4 * 4;
}

ProjectsGrid::CellKind ProjectsGrid::kind(int index) const {
  if (index == 0) return CellKind::newProject;
  if (index <= int(rows_.size())) return CellKind::project;
  return CellKind::empty;
}

// The added gap makes up for the last column having none after it. A viewport 800 wide gives 802 /
// 182 = 4 columns; one narrower than a cell still gets one column.
int ProjectsGrid::columns() const {
  return std::max(1, (viewport()->width() + kGap) / (kMinimumCell + kGap));
}

// With 800 pixels and 4 columns, (800 - 6) / 4 = 198, and the remainder is left to `cellRect`.
int ProjectsGrid::cellSize() const {
  int n = columns();
  return std::max(1, (viewport()->width() - kGap * (n - 1)) / n);
}

// In viewport coordinates, with the scroll offset already taken off. Pixels lost to rounding are
// split between the sides: 4 cells of 198 and 3 gaps use 798 of 800, so the first cell starts at
// 1.
QRect ProjectsGrid::cellRect(int index) const {
  int n = columns(), size = cellSize();
  int used = n * size + (n - 1) * kGap;
  int left = (viewport()->width() - used) / 2;
  int row = index / n, column = index % n;
  return QRect(left + column * (size + kGap), row * (size + kGap) - verticalScrollBar()->value(), size, size);
}

// The row comes from the scrolled position, and only that row's cells are tested. A point in a gap
// or a side margin lies in no rectangle, so it hits nothing.
int ProjectsGrid::cellAt(QPoint point) const {
  int n = columns(), size = cellSize();
  int y = point.y() + verticalScrollBar()->value();
  int row = y / (size + kGap);
  for (int column = 0; column < n; ++column) {
    int index = row * n + column;
    if (index < cellCount() && cellRect(index).contains(point)) return index;
  }
  return -1;
}

// Depends on the row count and the viewport size, so it runs after either changes. Twelve cells of
// 198 in 4 columns are 3 rows, 3 * 198 + 2 * 2 = 598 high; in a viewport 400 high the bar runs
// from 0 to 198.
void ProjectsGrid::updateScrollRange() {
  int n = columns(), size = cellSize();
  int rowsCount = (cellCount() + n - 1) / n;
  int height = rowsCount * size + std::max(0, rowsCount - 1) * kGap;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(40);
  verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
}

// `covers_` is keyed by project id, not by cell, so a new order or search shows covers already
// loaded without reading them again.
void ProjectsGrid::setRows(std::vector<CatalogProject> rows) {
  rows_ = std::move(rows);
  updateScrollRange();
  viewport()->update();
}

// The repaint does more than redraw: availability is part of each cover's hash, so visible covers
// are requested anew, including those that failed before.
void ProjectsGrid::setAvailable(bool isAvailable) {
  if (isAvailable_ == isAvailable) return;
  isAvailable_ = isAvailable;
  viewport()->update();
}

// False while a cover is loading and also after it failed.
bool ProjectsGrid::hasCover(const CatalogProject::ID& id) const {
  auto it = covers_.find(id.lowercaseString());
  return it != covers_.end() && !it->second.image.isNull();
}

// Called on each paint of a visible project, so it must be cheap when nothing changed. A different
// modification time or availability makes a new hash and with it a new load.
void ProjectsGrid::requestCover(const CatalogProject& row) {
  ImageHash hash{row.metadata.coverImageMtime, isAvailable_};
  auto& cover = covers_[row.id.lowercaseString()];
  // Loaded, loading or tried for this hash: a missing cover stays grey.
  if (cover.hash == hash && cover.requested) return;
  // Stays set after a failure, which keeps repaints from trying the same file over and over. It
  // also tells a new entry from one whose hash happens to equal the default.
  cover.requested = true;
  cover.hash = hash;
  // Drops the former cover at once, so the cell is grey until the new one arrives.
  cover.image = QImage();
  cover.loading = true;
  ++coverLoads_;
  const std::string key = row.id.lowercaseString();
  const std::string path = ProjectPackage{row.currentPackageUrl}.coverURL().fileSystemPath();
  // The worker only carries this pointer; it is tested and used on the application's thread, where
  // widgets live. The grid may be destroyed while the file is being read.
  QPointer<ProjectsGrid> self(this);
  // Below painting, whose parts run on the same few threads of the
  // toolkit's pool: they go ahead of every cover still waiting for one.
  QThreadPool::globalInstance()->start([self, key, hash, path] {
    // A cover that is no regular file of a cover's size (a FIFO, which
    // would hold this thread and the quit that waits for it, a device, a
    // folder) is refused at once: the cell stays grey.
    QImage image;
    // A failed read leaves `image` null and still reports back, so `loading` is cleared. The
    // exception must not leave the pool's thread.
    try {
      const std::string bytes = readUserFile(path, coverImageByteLimit);
      image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()));
    } catch (const std::exception&) {
    }
    QMetaObject::invokeMethod(
        qApp,
        [self, key, hash, image = std::move(image)] {
          if (!self) return;
          // Looked up again by key, as the entry may have changed since the request. If a newer
          // hash was requested meanwhile, this older image is dropped and the newer load delivers
          // its own.
          auto it = self->covers_.find(key);
          if (it == self->covers_.end() || !(it->second.hash == hash)) return;  // superseded
          it->second.loading = false;
          it->second.image = image;
          self->viewport()->update();
        },
        Qt::QueuedConnection);
  }, -1);
}

void ProjectsGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(viewport()->rect()), kCorner, kCorner);
  painter.setClipPath(clip);

  const QRect visible = viewport()->rect();
  for (int index = 0; index < cellCount(); ++index) {
    const QRect rect = cellRect(index);
    // Cells out of view are skipped before `requestCover`, so covers load only as they are
    // scrolled into sight.
    if (!rect.intersects(visible)) continue;
    painter.save();
    // Intersecting keeps the rounded outline set above; replacing the clip would square off the
    // corner cells.
    painter.setClipRect(rect, Qt::IntersectClip);
    switch (kind(index)) {
      case CellKind::empty:
        painter.fillRect(rect, QColor(0, 0, 0, int(0.1 * 255)));
        break;
      case CellKind::newProject: {
        const auto& green = index == hovered_ ? Color::accentGreenBright() : Color::accentGreen();
        painter.fillRect(rect, green.qColor());
        painter.setPen(Color::gray13().qColor());
        QRect content = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        painter.setFont(systemFont(14, QFont::DemiBold));
        QFontMetrics metrics(painter.font());
        QRect text(content.left(), content.bottom() - metrics.height() + 1, content.width(), metrics.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, "New Project");
        painter.setFont(systemFont(24, QFont::Light));
        QFontMetrics plusMetrics(painter.font());
        painter.drawText(QRect(content.left(), text.top() - 10 - plusMetrics.height(), 40, plusMetrics.height()),
                         Qt::AlignLeft | Qt::AlignBottom, "+");
        break;
      }
      case CellKind::project: {
        const CatalogProject& row = rows_[index - 1];
        const bool isFile = row.currentPackageUrl.url().scheme() == "file";
        // Other URLs get neither the grey ground nor a cover, only the dimming and the text.
        if (isFile) {
          painter.fillRect(rect, Color::gray32().qColor());
          requestCover(row);
          auto it = covers_.find(row.id.lowercaseString());
          if (it != covers_.end() && !it->second.image.isNull()) {
            // Scaled to cover the whole square, so the longer side sticks out and is cut by the
            // cell's clip.
            QImage scaled = it->second.image.scaled(rect.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // The 1 makes up for `QRect::center` rounding down: in a cell 198 wide the centre is
            // 98 from the left, and 98 - 99 + 1 puts an image of equal width exactly at the edge.
            QPoint origin(rect.center().x() - scaled.width() / 2 + 1, rect.center().y() - scaled.height() / 2 + 1);
            painter.drawImage(origin, scaled);
          }
        }
        painter.fillRect(rect, QColor(0, 0, 0, int(dimming(index) * 255)));
        QRect content = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        // `QRect::bottom` is the last row inside the rectangle, so one more gives its edge. The
        // text is stacked upwards from here: first the photo count, if known, then the name.
        int bottom = content.bottom() + 1;
        painter.setPen(QColor(255, 255, 255));
        if (row.metadata.imageCount) {
          painter.setFont(systemFont(12, QFont::Normal));
          QFontMetrics metrics(painter.font());
          QColor faded(255, 255, 255, int(0.8 * 255));
          painter.setPen(faded);
          QString count = metrics.elidedText(QString::fromStdString(photoCountText(*row.metadata.imageCount)),
                                             Qt::ElideRight, content.width());
          painter.drawText(QRect(content.left(), bottom - metrics.height(), content.width(), metrics.height()),
                           Qt::AlignLeft | Qt::AlignBottom, count);
          bottom -= metrics.height() + 2;
          painter.setPen(QColor(255, 255, 255));
        }
        painter.setFont(systemFont(14, QFont::DemiBold));
        QFontMetrics metrics(painter.font());
        const QStringList lines =
            nameLines(QString::fromStdString(row.metadata.displayName), painter.font(), content.width());
        // Bottom-aligned: the last line sits on the stack's bottom edge.
        qreal baseline = bottom - metrics.descent();
        // Drawn from the last line up, so a second line pushes the first one higher and the bottom
        // stays put.
        for (qsizetype line = lines.size() - 1; line >= 0; --line) {
          painter.drawText(QPointF(content.left(), baseline), lines[line]);
          baseline -= metrics.lineSpacing();
        }
        break;
      }
    }
    painter.restore();
  }
}

void ProjectsGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
}

// Empty cells count as no hover, so moving among them causes no repaint.
void ProjectsGrid::setHovered(int index) {
  if (index >= 0 && kind(index) == CellKind::empty) index = -1;
  if (hovered_ == index) return;
  hovered_ = index;
  viewport()->update();
}

void ProjectsGrid::mouseMoveEvent(QMouseEvent* event) { setHovered(cellAt(event->position().toPoint())); }

void ProjectsGrid::leaveEvent(QEvent*) { setHovered(-1); }

bool ProjectsGrid::viewportEvent(QEvent* event) {
  // The viewport is a widget of its own, and its leave event comes through here.
  if (event->type() == QEvent::Leave) setHovered(-1);
  return QAbstractScrollArea::viewportEvent(event);
}

// A cell is clicked like a button: pressed and released on the same cell.
void ProjectsGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = cellAt(event->position().toPoint());
}

void ProjectsGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Reset before the availability check, so a press made while the folder is unavailable can't
  // pair with a later release.
  const int pressed = std::exchange(pressed_, -1);
  if (!isAvailable_) return;
  int index = cellAt(event->position().toPoint());
  // Dragging to another cell or ending in a gap cancels the click.
  if (index < 0 || index != pressed) return;
  if (kind(index) == CellKind::newProject && handlers_.newProject) handlers_.newProject();
  if (kind(index) == CellKind::project && handlers_.open) handlers_.open(rows_[index - 1].id);
}

// The menu deletes itself when closed, so callers must not keep or delete it. Its actions hold
// copies of the handlers and the id, so they still mean the same project if the rows change while
// it is open.
QMenu* ProjectsGrid::makeContextMenu(const CatalogProject::ID& id, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto handlers = handlers_;
  menu->addAction("Open Project", [handlers, id] { handlers.open(id); });
  menu->addAction("Show in File Manager", [handlers, id] { handlers.revealInFileManager(id); });
  menu->addSeparator();
  menu->addAction("Rename Project\u2026", [handlers, id] { handlers.rename(id); });
  menu->addAction("Move Project to Trash", [handlers, id] { handlers.moveToTrash(id); });
  return menu;
}

// The menu does not depend on the folder's availability.
void ProjectsGrid::contextMenuEvent(QContextMenuEvent* event) {
  int index = cellAt(viewport()->mapFrom(this, event->pos()));
  if (index < 0 || kind(index) != CellKind::project) return;
  makeContextMenu(rows_[index - 1].id, this)->popup(event->globalPos());
}

}  // namespace pelora
