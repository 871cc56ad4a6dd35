/*
 * Paints a fixed set of named symbols into a box, in a given colour. hasSymbol() and paintSymbol()
 * share one table lookup, so a name missing from kSymbols draws nothing. For a known name the
 * sources are tried in order: the bundled image for one special name, the style kit's symbol, the
 * desktop theme's icon, and last the drawing listed in the table. The drawing functions only lay
 * down strokes and leave pen and scaling to their caller.
 */
#include "ProjectFeatureViews/ProjectStyle.h"

#include <array>
#include <cmath>
#include <functional>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/SymbolDrawing.h"

namespace pelora::ProjectStyle {

QFont projectNameFont() { return systemFont(12, QFont::Medium); }
QFont chevronFont() { return systemFont(9, QFont::Bold); }
QFont toastFont() { return systemFont(12, QFont::Normal); }

namespace {

// Our drawings, on the 16-unit grid of the style kit's symbol painter.

void warningTriangle(QPainter& p) {
  QPainterPath path;
  path.moveTo(8, 1.5);
  path.lineTo(15, 14.5);
  path.lineTo(1, 14.5);
  path.closeSubpath();
  p.drawPath(path);
  p.drawLine(QPointF(8, 6), QPointF(8, 10));
  // A point has no size of its own; the pen's width makes it a visible dot.
  p.drawPoint(QPointF(8, 12.3));
}
// The open box a tray's symbols share: its rim with the dip in the middle.
QPainterPath trayBox() {
  QPainterPath path;
  path.moveTo(1.5, 9);
  path.lineTo(5, 9);
  path.lineTo(6, 11);
  path.lineTo(10, 11);
  path.lineTo(11, 9);
  path.lineTo(14.5, 9);
  path.lineTo(14.5, 14.5);
  path.lineTo(1.5, 14.5);
  path.closeSubpath();
  return path;
}
void tray(QPainter& p) {
  QPainterPath path = trayBox();
  // A second subpath starts at the box's left rim and ends at its right rim, so the tray's back
  // joins the closed box without drawing the rim twice.
  path.moveTo(1.5, 9);
  path.lineTo(3.5, 3);
  path.lineTo(12.5, 3);
  path.lineTo(14.5, 9);
  p.drawPath(path);
}
void arrowDownInto(QPainter& p) {
  p.drawLine(QPointF(8, 1), QPointF(8, 8.5));
  p.drawLine(QPointF(5, 5.5), QPointF(8, 8.5));
  p.drawLine(QPointF(11, 5.5), QPointF(8, 8.5));
}
void trayAndArrowDown(QPainter& p) {
  p.drawPath(trayBox());
  arrowDownInto(p);
}
void trayFull(QPainter& p) {
  tray(p);
  p.drawLine(QPointF(5, 5), QPointF(11, 5));
  p.drawLine(QPointF(4.5, 7), QPointF(11.5, 7));
}
void squareAndArrowDown(QPainter& p) {
  QPainterPath path;
  path.moveTo(5, 6);
  path.lineTo(2.5, 6);
  path.lineTo(2.5, 14.5);
  path.lineTo(13.5, 14.5);
  path.lineTo(13.5, 6);
  path.lineTo(11, 6);
  p.drawPath(path);
  p.drawLine(QPointF(8, 1), QPointF(8, 10.5));
  p.drawLine(QPointF(5, 7.5), QPointF(8, 10.5));
  p.drawLine(QPointF(11, 7.5), QPointF(8, 10.5));
}
void folder(QPainter& p) {
  QPainterPath path;
  path.moveTo(1.5, 3);
  path.lineTo(6, 3);
  path.lineTo(7.5, 5);
  path.lineTo(14.5, 5);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  p.drawPath(path);
  p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
}
// Drawn pointing left; the forward arrow is the same path mirrored. Moving by 16 and then scaling
// x by -1 sends x to 16 - x, so the tip at 2.5 lands on 13.5. save() and restore() keep the
// mirroring from reaching later strokes.
void uturn(QPainter& p, bool backward) {
  p.save();
  if (!backward) {
    p.translate(16, 0);
    p.scale(-1, 1);
  }
  QPainterPath path;
  path.moveTo(2.5, 6);
  path.lineTo(10, 6);
  // Starts at the top of the circle and runs clockwise to its bottom, since a negative sweep is
  // clockwise in Qt.
  path.arcTo(QRectF(6.5, 6, 8, 8), 90, -180);
  path.lineTo(6, 14);
  p.drawPath(path);
  p.drawLine(QPointF(2.5, 6), QPointF(5.5, 3));
  p.drawLine(QPointF(2.5, 6), QPointF(5.5, 9));
  p.restore();
}
void uturnBackward(QPainter& p) { uturn(p, true); }
void uturnForward(QPainter& p) { uturn(p, false); }
void arrowClockwise(QPainter& p) {
  QPainterPath path;
  path.arcMoveTo(QRectF(2, 2.5, 12, 12), 70);
  // Sweeps 300 degrees counterclockwise from 70 to 370, which is 10, leaving a gap of 60 degrees
  // at the upper right. The arrowhead sits at the start of the arc, so the symbol reads as turning
  // clockwise.
  path.arcTo(QRectF(2, 2.5, 12, 12), 70, 300);
  p.drawPath(path);
  p.drawLine(QPointF(10.2, 3.1), QPointF(7.5, 1));
  p.drawLine(QPointF(10.2, 3.1), QPointF(7.8, 5.6));
}
void stack(QPainter& p) {
  p.drawRect(QRectF(1.5, 6.5, 9, 8));
  // Only the top and right edges of the two sheets behind are drawn. Each corner lies 2 units
  // further right and up: 10.5, 6.5, then 12.5, 4.5, then 14.5, 2.5.
  p.drawLine(QPointF(3.5, 4.5), QPointF(12.5, 4.5));
  p.drawLine(QPointF(12.5, 4.5), QPointF(12.5, 12.5));
  p.drawLine(QPointF(5.5, 2.5), QPointF(14.5, 2.5));
  p.drawLine(QPointF(14.5, 2.5), QPointF(14.5, 10.5));
}
void photo(QPainter& p) {
  p.drawRoundedRect(QRectF(1, 3, 11.5, 9.5), 1.5, 1.5);
  QPainterPath hills;
  hills.moveTo(1.5, 12);
  hills.lineTo(5, 7.5);
  hills.lineTo(8, 10.5);
  hills.lineTo(9.5, 9);
  hills.lineTo(12, 11.5);
  p.drawPath(hills);
}
void photoBadgePlus(QPainter& p) {
  photo(p);
  p.drawEllipse(QPointF(12, 12), 3.3, 3.3);
  p.drawLine(QPointF(10.3, 12), QPointF(13.7, 12));
  p.drawLine(QPointF(12, 10.3), QPointF(12, 13.7));
}
void questionmarkCircle(QPainter& p) {
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  QPainterPath hook;
  hook.arcMoveTo(QRectF(5.8, 4, 4.4, 4.4), 160);
  // From 160 degrees, 250 clockwise ends at -90, the bottom of the circle at 8, 8.4; the stem goes
  // straight down from there.
  hook.arcTo(QRectF(5.8, 4, 4.4, 4.4), 160, -250);
  hook.lineTo(8, 9.6);
  p.drawPath(hook);
  p.drawPoint(QPointF(8, 11.7));
}

// One row of the symbol table. An empty `themeName` means that no theme icon is looked up.
struct Entry {
  std::string_view name;
  std::string_view themeName;
  SymbolDrawing drawing;  // none: the style kit's own symbol or the module's image
};

// A row with a null drawing has to be served by an earlier step of paintSymbol(), because the last
// step uses the drawing. Names should be unique, as the lookup stops at the first match.
const std::array kSymbols{
    Entry{"square.and.arrow.down", "document-save", squareAndArrowDown},
    Entry{"tray.and.arrow.down", "document-import", trayAndArrowDown},
    Entry{"tray.full", "mail-inbox", trayFull},
    Entry{"tray", "inbox", tray},
    Entry{"square.stack.3d.down.right", "view-list-stack", stack},
    Entry{"exclamationmark.triangle", "dialog-warning", warningTriangle},
    Entry{"folder", "folder", folder},
    Entry{"folder.badge.questionmark", "", nullptr},
    Entry{"arrow.clockwise", "view-refresh", arrowClockwise},
    Entry{"arrow.uturn.backward", "edit-undo", uturnBackward},
    Entry{"arrow.uturn.forward", "edit-redo", uturnForward},
    Entry{"photo.badge.plus", "insert-image", photoBadgePlus},
    Entry{"photo.badge.minus", "", nullptr},
    Entry{"questionmark.circle", "help-contents", questionmarkCircle},
    Entry{"chevron.down", "", nullptr},
};

// The pointer goes into the constant table, so it stays valid and nobody frees it; null means an
// unknown name.
const Entry* entry(std::string_view name) {
  for (const Entry& e : kSymbols)
    if (e.name == name) return &e;
  return nullptr;
}

// The module's own image, drawn as a mask in `color`.
void paintResourceImage(QPainter& painter, const QString& path, const QRectF& box, const QColor& color) {
  // Loaded on the first call and kept for later paints, so `path` is read only that once.
  static const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  const qreal side = std::min(box.width(), box.height());
  // The largest square that fits, centred: a box of 20 by 14 gives a side of 14, with 3 left free
  // on either side.
  const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(color);
  {
    QPainter mask(&tinted);
    // Keeps the fill only where the image is opaque, in proportion to its alpha; the image's own
    // colours are dropped. The inner scope ends this painter before `tinted` is drawn.
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.drawImage(0, 0, image);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, tinted);
  painter.restore();
}

}  // namespace

bool hasSymbol(std::string_view name) { return entry(name) != nullptr; }

void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, bool monochrome) {
  const Entry* e = entry(name);
  if (!e) return;
  if (name == "photo.badge.minus") {
    paintResourceImage(painter, QStringLiteral(":/ProjectFeatureViews/photo.badge.minus.png"), box, color);
    return;
  }
  // The style kit's symbol goes before the theme's icon, so the theme is asked only for names the
  // kit lacks.
  if (auto symbol = symbolNamed(name)) {
    pelora::paintSymbol(painter, *symbol, box, color);
    return;
  }
  // A theme icon draws in its own colours, which a monochrome symbol must
  // not; ours always take the colour.
  if (!monochrome && !e->themeName.empty()) {
    // The length is passed along because a string_view need not end in a null character.
    const QIcon icon = QIcon::fromTheme(QString::fromUtf8(e->themeName.data(), int(e->themeName.size())));
    if (!icon.isNull()) {
      // QIcon paints into whole pixels, so the box is rounded outward: a left edge of 1.5 and a
      // width of 10 become 1 and 11.
      icon.paint(&painter, box.toAlignedRect());
      return;
    }
  }
  paintSymbolDrawing(painter, e->drawing, box, color, 1.4, SymbolLayer::painter);
}

}  // namespace pelora::ProjectStyle
