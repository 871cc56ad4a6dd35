/*
 * Says why a photo list is empty, with a drawn symbol, a title and an optional message. The
 * sidebar item, or an active filter, is first turned into texts and a symbol name. These go to the
 * stacked view, which passes the name on to the symbol widget. That widget looks the name up when
 * it paints, first in the style kit and then in the table of drawings here. A name has to match
 * one of the two exactly, or the place above the title stays blank.
 */
#include "EmptyStateFeatureViews/EmptyRequestViews.h"

#include <cmath>
#include <map>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PeloraStyles/SymbolDrawing.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

namespace {

// Drawings on the 16-unit grid, for the names no theme icon stands for here.
void drawGrid(QPainter& p, int cells, qreal gap) {
  symbolFill(p);
  // The cells share what the gaps leave of a 14-unit square set 1 unit in from the edge. Three
  // cells with gap 1 are (14 - 2) / 3 = 4 wide, start at 1, 6 and 11 and end at 15; two cells with
  // gap 1.5 are 6.25 wide and start at 1 and 8.75.
  const qreal size = (14 - gap * (cells - 1)) / cells;
  for (int row = 0; row < cells; ++row)
    for (int column = 0; column < cells; ++column)
      p.drawRoundedRect(QRectF(1 + column * (size + gap), 1 + row * (size + gap), size, size), 0.8, 0.8);
}
void grid3(QPainter& p) { drawGrid(p, 3, 1); }
void grid2(QPainter& p) { drawGrid(p, 2, 1.5); }
// Ten corners 36 degrees apart, on the outer radius for even steps and the inner one for odd
// steps, make five points. The first corner is at -90 degrees, which is up because y grows
// downwards. The last corner is not joined to the first, so the caller closes the subpath.
QPolygonF star(QPointF centre, qreal outer, qreal inner) {
  QPolygonF points;
  for (int i = 0; i < 10; ++i) {
    const qreal angle = -M_PI / 2 + i * M_PI / 5;
    const qreal radius = i % 2 ? inner : outer;
    points << centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
  }
  return points;
}
void starSquare(QPainter& p) {
  symbolFill(p);
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
  QPainterPath cut;
  // The centre lies 0.4 below the middle of the square, since a star reaches further up than down.
  // The tip is at 8.4 - 5 = 3.4 and the feet at about 8.4 + 4.05 = 12.45, which leaves nearly the
  // same room above and below.
  cut.addPolygon(star(QPointF(8, 8.4), 5, 2.2));
  cut.closeSubpath();
  symbolCut(p, cut);
}
void clock(QPainter& p) {
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.drawPolyline(QPolygonF{QPointF(8, 4), QPointF(8, 8), QPointF(11, 10)});
}
void xmarkCircle(QPainter& p) {
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
  p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}
// Shared by the filled and the open folder, so that both keep one shape. The tab is the raised
// left part: the top edge runs at 3.5 up to x = 6 and slopes down to 5 at x = 7.5.
QPainterPath folderPath() {
  QPainterPath path;
  path.moveTo(1, 3.5);
  path.lineTo(6, 3.5);
  path.lineTo(7.5, 5);
  path.lineTo(15, 5);
  path.lineTo(15, 13.5);
  path.lineTo(1, 13.5);
  path.closeSubpath();
  return path;
}
void folderFill(QPainter& p) {
  symbolFill(p);
  p.drawPath(folderPath());
}
void folderOutline(QPainter& p) { p.drawPath(folderPath()); }
void letterSquare(QPainter& p) {
  symbolFill(p);
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
  QPainterPath cut;
  cut.addRect(QRectF(5.5, 4, 1.8, 8));
  cut.addRect(QRectF(5.5, 10.2, 5.5, 1.8));
  symbolCut(p, cut);
}
void stackedRectangles(QPainter& p) {
  p.drawRect(QRectF(4.5, 2, 10, 8));
  p.drawRect(QRectF(1.5, 6, 10, 8));
}
// The mountain line is placed from the frame's corners and centre, so it follows the frame
// wherever it is put. In the frame (1, 5.5, 11, 9) it runs from (2, 13.5) over (5.5, 11) to (10.5,
// 13).
void photoFrame(QPainter& p, QRectF frame) {
  p.drawRoundedRect(frame, 1.5, 1.5);
  p.drawPolyline(QPolygonF{frame.bottomLeft() + QPointF(1, -1), frame.center() + QPointF(-1, 1),
                           frame.bottomRight() + QPointF(-1.5, -1)});
}
void photoFill(QPainter& p) {
  symbolFill(p);
  p.drawRoundedRect(QRectF(1, 2.5, 14, 11), 2, 2);
  QPainterPath cut;
  cut.addPolygon(QPolygonF{QPointF(3, 12), QPointF(7, 7), QPointF(9.5, 10), QPointF(11, 8.5), QPointF(13, 12)});
  cut.closeSubpath();
  // The disc reaches down to 5.5 + 1.2 = 6.7 and the highest peak up to 7, so the two shapes do
  // not overlap and each is a hole of its own.
  cut.addEllipse(QPointF(11, 5.5), 1.2, 1.2);
  symbolCut(p, cut);
}
void photoOnRectangle(QPainter& p) {
  p.drawRect(QRectF(4, 1.5, 11, 9));
  photoFrame(p, QRectF(1, 5.5, 11, 9));
}
void stack(QPainter& p) {
  p.drawLine(QPointF(4, 2), QPointF(12, 2));
  p.drawLine(QPointF(2.5, 4.5), QPointF(13.5, 4.5));
  p.drawRoundedRect(QRectF(1, 7, 14, 8), 1.5, 1.5);
}
void cameraFill(QPainter& p) {
  symbolFill(p);
  QPainterPath body;
  body.addRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
  body.addRect(QRectF(5, 2.5, 6, 2));
  p.drawPath(body.simplified());
  QPainterPath lens;
  lens.addEllipse(QPointF(8, 9), 3, 3);
  symbolCut(p, lens);
  // Drawn after the cut on purpose: the hole has radius 3 and would take this disc away again.
  // What stays open is a ring 3 - 1.6 = 1.4 wide.
  p.drawEllipse(QPointF(8, 9), 1.6, 1.6);
}
void aperture(QPainter& p) {
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  // Six blades, 60 degrees apart. Each leaves the inner radius 2.5 at angle a and meets the rim
  // 1.1 radians further on, which gives the slant: the first goes from (10.5, 8) to about (10.95,
  // 13.8).
  for (int i = 0; i < 6; ++i) {
    const qreal a = i * M_PI / 3;
    p.drawLine(QPointF(8 + std::cos(a) * 2.5, 8 + std::sin(a) * 2.5),
               QPointF(8 + std::cos(a + 1.1) * 6.5, 8 + std::sin(a + 1.1) * 6.5));
  }
}
void calendar(QPainter& p) {
  p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 2, 2);
  p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
  p.drawLine(QPointF(5, 1), QPointF(5, 4));
  p.drawLine(QPointF(11, 1), QPointF(11, 4));
}
void docFill(QPainter& p) {
  symbolFill(p);
  QPainterPath page;
  page.moveTo(3, 1);
  page.lineTo(10, 1);
  page.lineTo(13.5, 4.5);
  page.lineTo(13.5, 15);
  page.lineTo(3, 15);
  page.closeSubpath();
  p.drawPath(page);
}
void magnifier(QPainter& p) {
  p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
}

// Drawn by our own hand rather than taken from the icon theme: a theme's
// icons keep their own colours, and these must take the foreground of each
// of the four canvases.
const std::map<std::string, SymbolDrawing>& symbols() {
  // Built on the first call and kept for the rest of the run, so the references handed out stay
  // valid. Each symbol name used by `texts` and `filterPlaceholder` has an entry here; a new one
  // needs its drawing here or in the style kit.
  static const std::map<std::string, SymbolDrawing> table = {
      {"square.grid.3x3.fill", grid3},
      {"square.grid.2x2.fill", grid2},
      {"clock", clock},
      {"star.square.fill", starSquare},
      {"xmark.circle", xmarkCircle},
      {"folder.fill", folderFill},
      {"folder", folderOutline},
      {"l.square.fill", letterSquare},
      {"rectangle.on.rectangle", stackedRectangles},
      {"photo.on.rectangle.fill", photoOnRectangle},
      {"rectangle.stack", stack},
      {"camera.fill", cameraFill},
      {"camera.aperture", aperture},
      {"calendar", calendar},
      {"doc.fill", docFill},
      {"magnifyingglass", magnifier},
      {"photo.fill", photoFill},
  };
  return table;
}

QFont sizedFont(qreal pixelSize) { return systemFont(pixelSize); }

}  // namespace

EmptyStateSymbol::EmptyStateSymbol(std::string name, qreal pointSize, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pointSize_(pointSize) {
  setObjectName("EmptyStateSymbol");
  // With both directions fixed a layout gives the symbol exactly its `sizeHint`, so the drawing is
  // not stretched.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Asks the same two sources as `paintEvent`. A name that gives false here still takes up its room
// in a layout but paints nothing.
bool EmptyStateSymbol::hasDrawing(const std::string& name) {
  return symbols().contains(name) || symbolNamed(name).has_value();
}

QSize EmptyStateSymbol::sizeHint() const {
  const QSizeF box = symbolSize(sizedFont(pointSize_));
  // Rounding could turn a very small box into 0, for example 0.4 by 0.4; at least one pixel each
  // way keeps the size valid.
  return box.toSize().expandedTo(QSize(1, 1));
}

void EmptyStateSymbol::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Read on each paint and not stored, so a repaint is enough to take up a changed foreground.
  const QColor colour = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  const QRectF box(QPointF(0, 0), QSizeF(size()));
  // The style kit wins when both sources know the name; the table above is only the fallback.
  if (auto symbol = symbolNamed(name_)) {
    paintSymbol(painter, *symbol, box, colour);
    return;
  }
  const auto found = symbols().find(name_);
  if (found == symbols().end()) return;
  paintSymbolDrawing(painter, found->second, box, colour, 1.4, SymbolLayer::ownLayer);
}

NoContentView::NoContentView(std::string symbol, QString header, std::optional<QString> subheader, QWidget* parent)
    : QWidget(parent) {
  setObjectName("NoContentView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* frame = new QWidget(this);
  frame->setObjectName("NoContentIconFrame");
  // The minimum keeps a low symbol from pulling the header up, so views with different symbols
  // keep their titles at a like height.
  frame->setMinimumHeight(30);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  icon_ = new EmptyStateSymbol(std::move(symbol), 24, frame);
  frameLayout->addWidget(icon_, 0, Qt::AlignCenter);
  layout->addWidget(frame, 0, Qt::AlignHCenter);
  header_ = new QLabel(header, this);
  header_->setObjectName("NoContentHeader");
  header_->setFont(systemFont(15));
  header_->setAlignment(Qt::AlignCenter);
  layout->addWidget(header_, 0, Qt::AlignHCenter);
  // What counts is whether a subheader is given, not whether it has text: an empty string still
  // adds a label, and with it a third item and its spacing.
  if (subheader) {
    subheader_ = new QLabel(*subheader, this);
    subheader_->setObjectName("NoContentSubheader");
    subheader_->setFont(systemFont(12));
    subheader_->setAlignment(Qt::AlignCenter);
    subheader_->setWordWrap(true);
    layout->addWidget(subheader_, 0, Qt::AlignHCenter);
  }
}

// The spacing between the widgets is a property of the layout and not an item, so it does not
// count.
int NoContentView::itemCount() const { return layout()->count(); }

EmptyRequestView::Texts EmptyRequestView::filterPlaceholder() {
  return {"No Photos", QString("Nothing matches the current filters."), "magnifyingglass"};
}

EmptyRequestView::Texts EmptyRequestView::texts(const SidebarItemID& item) {
  using S = SidebarItemID;
  // The item's variant picks the branch at compile time. The type is decayed first because `c` is
  // a const reference, which would equal none of the plain types. The return type is spelled out
  // since the branches return braced lists, from which none can be deduced.
  return std::visit(
      [](const auto& c) -> Texts {
        using C = std::decay_t<decltype(c)>;
        // The one case without a message: nullopt leaves the view with the symbol and title alone.
        if constexpr (std::is_same_v<C, S::AllPhotos>)
          return {"No photos", std::nullopt, "square.grid.3x3.fill"};
        else if constexpr (std::is_same_v<C, S::LastImport>)
          return {"Nothing in Last Added", QString("Find the most recently added images here."), "clock"};
        else if constexpr (std::is_same_v<C, S::Starred>)
          return {"No starred photos", QString("Use stars to mark photos."), "star.square.fill"};
        else if constexpr (std::is_same_v<C, S::RatingItem>)
          return {QString::fromStdString("No photos rated " + ratingStars(c.rating)), QString("Use stars to mark photos."),
                  "star.square.fill"};
        else if constexpr (std::is_same_v<C, S::Rejected>)
          return {"No rejected photos", QString("Rejected photos are hidden from the rest of the project."),
                  "xmark.circle"};
        else if constexpr (std::is_same_v<C, S::Group>)
          return {"No photos in group", QString("Use groups to stay organized."), "square.grid.2x2.fill"};
        else if constexpr (std::is_same_v<C, S::Folders>)
          return {"Nothing from Folders", QString("Images added from folders appear here."), "folder.fill"};
        else if constexpr (std::is_same_v<C, S::Folder>)
          return {"No photos", QString("This folder does not contain any images in the project."), "folder"};
        else if constexpr (std::is_same_v<C, S::LightroomCatalog>)
          return {"Nothing from this catalog", QString("Images added from this Lightroom Classic catalog appear here."),
                  "l.square.fill"};
        else if constexpr (std::is_same_v<C, S::LightroomCollection>)
          return {"No photos", QString("This collection does not contain any images in the project."),
                  "rectangle.on.rectangle"};
        else if constexpr (std::is_same_v<C, S::PhotosLibrary>)
          return {"Nothing from the Photo Library", QString("Images added from the photo library appear here."),
                  "photo.on.rectangle.fill"};
        else if constexpr (std::is_same_v<C, S::PhotosCollection>)
          return {"No photos", QString("This album does not contain any images in the project."), "rectangle.stack"};
        else if constexpr (std::is_same_v<C, S::Cameras>)
          return {"No cameras", QString("Photos with a camera in their metadata appear here."), "camera.fill"};
        else if constexpr (std::is_same_v<C, S::Camera>)
          return {"No photos", QString("No photos in the project were taken with this camera."), "camera.fill"};
        else if constexpr (std::is_same_v<C, S::Lenses>)
          return {"No lenses", QString("Photos with a lens in their metadata appear here."), "camera.aperture"};
        else if constexpr (std::is_same_v<C, S::Lens>)
          return {"No photos", QString("No photos in the project were taken with this lens."), "camera.aperture"};
        else if constexpr (std::is_same_v<C, S::CaptureDates>)
          return {"No dates", QString("Photos with a capture date in their metadata appear here."), "calendar"};
        else if constexpr (std::is_same_v<C, S::CaptureDate>)
          return {"No photos", QString("No photos in the project were taken on this date."), "calendar"};
        else if constexpr (std::is_same_v<C, S::FileTypes>)
          return {"No file types", QString("Photos appear here by the type of their file."), "doc.fill"};
        else {
          // Catches a new kind of sidebar item: it falls through to here and stops the build until
          // it has a branch with its own texts.
          static_assert(std::is_same_v<C, S::FileType>);
          return {"No photos", QString("No photos in the project are files of this type."), "doc.fill"};
        }
      },
      item.value);
}

EmptyRequestView::EmptyRequestView(const SidebarItemID& sidebarItemId, bool isAnyFilterActive, QWidget* parent)
    : QWidget(parent), shown_(isAnyFilterActive ? filterPlaceholder() : texts(sidebarItemId)) {
  setObjectName("EmptyRequestView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Made in the body because `content_` is declared before `shown_`: in the initialiser list it
  // would read the texts before they exist.
  content_ = new NoContentView(shown_.symbol, shown_.title, shown_.message, this);
  layout->addWidget(content_, 0, Qt::AlignCenter);
}

}  // namespace pelora
