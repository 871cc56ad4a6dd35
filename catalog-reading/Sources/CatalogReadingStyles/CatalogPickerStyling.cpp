/*
 * Carries the picker's colours into a widget subtree and paints its symbols by name. A styles
 * value is stored on a widget, then read back and spread into scheme, tint, background and
 * foreground levels. A symbol's name is looked up in a constant table; the icon theme is tried
 * first, tinted to the wanted colour, and a vector drawing steps in when the theme gives nothing.
 * The drawings work on the painter they are handed and share helpers for recurring shapes, so
 * changing one helper can alter several symbols. Icons run the same painting into pixmaps.
 */
#include "CatalogReadingStyles/CatalogPickerStyling.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PeloraStyles/SymbolDrawing.h"

namespace pelora {

QColor qColor(const CatalogPickerStyles::Color& color) {
  return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.opacity));
}

CatalogPickerStyles catalogPickerStyles(const QWidget* widget) {
  return styleEnvironment(widget).value<CatalogPickerStylesEnvironmentKey>();
}

void setCatalogPickerStyles(QWidget* widget, const CatalogPickerStyles& styles) {
  environment::set<CatalogPickerStylesEnvironmentKey>(widget, styles);
}

void applyCatalogPickerStyleModifier(QWidget* widget) {
  const CatalogPickerStyles styles = catalogPickerStyles(widget);
  const QColor primary = qColor(styles.foregroundPrimary);
  const QColor secondary = qColor(styles.foregroundSecondary);
  QColor tertiary = secondary;
  // Scales the opacity the secondary colour already has instead of replacing it: 0.5 becomes 0.35.
  tertiary.setAlphaF(tertiary.alphaF() * 0.7f);
  // Innermost first, as the levels resolve against the scheme set last.
  environment::setColorScheme(widget, styles.colorScheme);
  // The functions set here and below hold copies of the colours, so they stay valid after the
  // local `styles` is gone.
  environment::setTint(widget, [tint = qColor(styles.tint)](const StyleEnvironment&) { return tint; });
  environment::setBackground(widget,
                             [background = qColor(styles.background)](const StyleEnvironment&) { return background; });
  environment::setForegroundStyles(
      widget, [primary](const StyleEnvironment&) { return primary; },
      [secondary](const StyleEnvironment&) { return secondary; },
      [tertiary](const StyleEnvironment&) { return tertiary; });
}

void styleCatalogPicker(QWidget* widget, const CatalogPickerStyles& styles) {
  // The value has to be stored first, because the modifier takes no styles and reads them back
  // from the widget.
  setCatalogPickerStyles(widget, styles);
  applyCatalogPickerStyleModifier(widget);
}

QFont catalogPickerFont(qreal size, QFont::Weight weight) { return systemFont(size, weight); }

QFont catalogPickerHeadlineFont() { return systemFont(13, QFont::DemiBold); }

// --- Symbols

namespace {

// A folder with its tab at the top left, filled or outlined.
QPainterPath folderPath() {
  // Traced clockwise from the upper left, with y growing downwards. The control point of a rounded
  // corner is the corner itself, so (1.5, 4) to (2.75, 2.75) rounds by 1.25 units.
  QPainterPath path;
  path.moveTo(1.5, 4);
  path.quadTo(1.5, 2.75, 2.75, 2.75);
  path.lineTo(5.75, 2.75);
  path.quadTo(6.4, 2.75, 6.9, 3.3);
  path.lineTo(7.6, 4.1);
  path.lineTo(13.25, 4.1);
  path.quadTo(14.5, 4.1, 14.5, 5.35);
  path.lineTo(14.5, 12);
  path.quadTo(14.5, 13.25, 13.25, 13.25);
  path.lineTo(2.75, 13.25);
  path.quadTo(1.5, 13.25, 1.5, 12);
  path.closeSubpath();
  return path;
}

void drawFolderFill(QPainter& p) {
  symbolFill(p);
  // With no pen the shape ends at its path, not half a stroke outside it.
  p.setPen(Qt::NoPen);
  p.drawPath(folderPath());
}

void drawLSquareFill(QPainter& p) {
  symbolFill(p);
  p.setPen(Qt::NoPen);
  QPainterPath square;
  square.addRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  p.drawPath(square);
  QPainterPath letter;
  letter.addRect(QRectF(5.4, 4, 1.9, 8));
  letter.addRect(QRectF(5.4, 10.1, 5.4, 1.9));
  symbolCut(p, letter.simplified());
}

// The mountains and the sun of a photo, for a frame of 11 × 9.5 at (x, y).
QPainterPath landscape(qreal x, qreal y) {
  // The sun spans y + 1.65 to y + 3.75 and the highest peak is at y + 4.6, so the two parts never
  // overlap and both count as inside the path.
  QPainterPath path;
  path.moveTo(x + 1.5, y + 8);
  path.lineTo(x + 4.3, y + 4.6);
  path.lineTo(x + 6.4, y + 6.9);
  path.lineTo(x + 7.8, y + 5.5);
  path.lineTo(x + 9.5, y + 8);
  path.closeSubpath();
  path.addEllipse(QPointF(x + 7.9, y + 2.7), 1.05, 1.05);
  return path;
}

void drawPhotoOnRectangleFill(QPainter& p) {
  // The order matters from here on: the back frame is stroked before a fill is set, then cleared
  // where the front goes, and the landscape is cut last because it has to go through the filled
  // front.
  QPainterPath back;
  back.addRoundedRect(QRectF(4, 1.5, 10.5, 8.5), 1.6, 1.6);
  p.drawPath(back);
  symbolFill(p);
  QPen pen = p.pen();
  p.setPen(Qt::NoPen);
  QPainterPath front;
  front.addRoundedRect(QRectF(1.5, 4.75, 11, 9.5), 1.6, 1.6);
  // A gap around the front photo, so the frame behind it reads as behind.
  QPainterPathStroker gap;
  gap.setWidth(2.2);
  // Half of the 2.2 stroke lies outside the front's edge. The right edge is at 12.5, so the
  // clearing reaches 13.6 and the back frame's right side at 14.5 survives. Uniting with `front`
  // also removes the lines that would lie under it.
  symbolCut(p, gap.createStroke(front).united(front));
  p.drawPath(front);
  symbolCut(p, landscape(1.5, 4.75));
  p.setPen(pen);
}

void drawXmarkCircleFill(QPainter& p) {
  symbolFill(p);
  p.setPen(Qt::NoPen);
  p.drawPath(symbolCircle(QPointF(8, 8), 6.75));
  // Two lines enclose no area to cut, so the cross is first widened into bars of 1.7 units with
  // round ends.
  QPainterPath cross;
  cross.moveTo(5.6, 5.6);
  cross.lineTo(10.4, 10.4);
  cross.moveTo(10.4, 5.6);
  cross.lineTo(5.6, 10.4);
  QPainterPathStroker stroke;
  stroke.setWidth(1.7);
  stroke.setCapStyle(Qt::RoundCap);
  symbolCut(p, stroke.createStroke(cross));
}

void drawPhotoFrame(QPainter& p) {
  QPainterPath frame;
  frame.addRoundedRect(QRectF(1.5, 3, 13, 10), 2, 2);
  p.drawPath(frame);
  QPainterPath mountains;
  mountains.moveTo(1.9, 12);
  mountains.lineTo(6, 7.6);
  mountains.lineTo(9, 10.6);
  mountains.lineTo(10.6, 9);
  mountains.lineTo(14.1, 12.4);
  p.drawPath(mountains);
  // Set only after the frame and the mountains, which would otherwise be filled as well; the sun
  // alone is meant to be solid.
  symbolFill(p);
  p.drawPath(symbolCircle(QPointF(10.6, 6), 1.1));
}

void drawPhoto(QPainter& p) { drawPhotoFrame(p); }

// The badge of the ".badge.exclamationmark" symbols at the bottom-right
// corner: a filled disc, cut clear of what lies under it, with an
// exclamation mark cut out of it.
void drawExclamationmarkBadge(QPainter& p) {
  const QPointF centre(12, 11.8);
  // The cleared circle is 0.9 larger in radius than the disc drawn next (4.4 against 3.5), which
  // leaves an empty ring between the badge and the symbol. Callers draw the badge last, as the cut
  // takes away what is already there.
  symbolCut(p, symbolCircle(centre, 4.4));
  symbolFill(p);
  p.setPen(Qt::NoPen);
  p.drawPath(symbolCircle(centre, 3.5));
  // The bar runs from 2.3 above the centre to 0.6 below it and the dot from 0.9 to 2.3 below, so
  // the mark is centred in the disc with a gap of 0.3 between its parts.
  QPainterPath mark;
  mark.addRoundedRect(QRectF(centre.x() - 0.6, centre.y() - 2.3, 1.2, 2.9), 0.6, 0.6);
  mark.addEllipse(QPointF(centre.x(), centre.y() + 1.6), 0.7, 0.7);
  symbolCut(p, mark);
}

void drawPhotoBadgeExclamationmarkFill(QPainter& p) {
  drawPhotoFrame(p);
  drawExclamationmarkBadge(p);
}

// Three lines, each shorter than the one above: a filter.
void drawLinesDecrease(QPainter& p) {
  // The lines are 12, 7 and 3 units wide, and each is centred on x = 8.
  p.drawLine(QPointF(2, 4.5), QPointF(14, 4.5));
  p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
  p.drawLine(QPointF(6.5, 11.5), QPointF(9.5, 11.5));
}

void drawLinesDecreaseCircle(QPainter& p) {
  p.drawPath(symbolCircle(QPointF(8, 8), 6.75));
  p.drawLine(QPointF(4.6, 6), QPointF(11.4, 6));
  p.drawLine(QPointF(5.9, 8.2), QPointF(10.1, 8.2));
  p.drawLine(QPointF(7.1, 10.4), QPointF(8.9, 10.4));
}

// An arrow up beside an arrow down: the order.
void drawArrowUpArrowDown(QPainter& p) {
  p.drawLine(QPointF(5, 13.5), QPointF(5, 2.5));
  p.drawLine(QPointF(2, 5.5), QPointF(5, 2.5));
  p.drawLine(QPointF(8, 5.5), QPointF(5, 2.5));
  p.drawLine(QPointF(11, 2.5), QPointF(11, 13.5));
  p.drawLine(QPointF(8, 10.5), QPointF(11, 13.5));
  p.drawLine(QPointF(14, 10.5), QPointF(11, 13.5));
}

void drawSquareGrid2x2(QPainter& p) {
  // The squares cover 2 to 7 and 9 to 14 on both axes, so the gap between them equals the margin
  // of 2 in a 16-unit box.
  for (qreal x : {2.0, 9.0})
    for (qreal y : {2.0, 9.0}) {
      QPainterPath square;
      square.addRoundedRect(QRectF(x, y, 5, 5), 1.2, 1.2);
      p.drawPath(square);
    }
}

void drawPhotoOnRectangle(QPainter& p) {
  // Left open where the front photo covers it: the path starts above the front's top edge (4.75)
  // and ends on its right edge (12.5). Nothing has to be cut, so this symbol needs no layer of its
  // own.
  QPainterPath back;
  back.moveTo(4, 3.5);
  back.quadTo(4, 1.5, 6, 1.5);
  back.lineTo(12.5, 1.5);
  back.quadTo(14.5, 1.5, 14.5, 3.5);
  back.lineTo(14.5, 8.5);
  back.quadTo(14.5, 10.5, 12.5, 10.5);
  p.drawPath(back);
  QPainterPath front;
  front.addRoundedRect(QRectF(1.5, 4.75, 11, 9.5), 1.6, 1.6);
  p.drawPath(front);
  QPainterPath mountains;
  mountains.moveTo(2, 13.4);
  mountains.lineTo(5.5, 9.6);
  mountains.lineTo(8, 12.2);
  mountains.lineTo(9.4, 10.9);
  mountains.lineTo(12, 13.4);
  p.drawPath(mountains);
}

// A sheet of a calendar: its frame, the bar on top and two rings.
void drawCalendarSheet(QPainter& p) {
  QPainterPath sheet;
  sheet.addRoundedRect(QRectF(1.75, 3, 12.5, 11.25), 2, 2);
  p.drawPath(sheet);
  p.drawLine(QPointF(1.75, 6.25), QPointF(14.25, 6.25));
  p.drawLine(QPointF(5, 1.5), QPointF(5, 3.75));
  p.drawLine(QPointF(11, 1.5), QPointF(11, 3.75));
}

void drawCalendar(QPainter& p) {
  drawCalendarSheet(p);
  symbolFill(p);
  p.setPen(Qt::NoPen);
  for (qreal y : {8.6, 11.4})
    for (qreal x : {5.0, 8.0, 11.0}) p.drawPath(symbolCircle(QPointF(x, y), 0.75));
}

void drawCalendarBadgeExclamationmark(QPainter& p) {
  drawCalendarSheet(p);
  drawExclamationmarkBadge(p);
}

void drawFolderOutline(QPainter& p) {
  p.drawPath(folderPath());
  p.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
}

// A can with its lid and handle, three grooves down its side.
void drawTrash(QPainter& p) {
  p.drawLine(QPointF(2, 4), QPointF(14, 4));
  QPainterPath handle;
  handle.moveTo(6, 4);
  handle.lineTo(6, 2.25);
  handle.lineTo(10, 2.25);
  handle.lineTo(10, 4);
  p.drawPath(handle);
  // The can stays open at the top, where the lid's line at y = 4 closes it.
  QPainterPath can;
  can.moveTo(3.5, 4);
  can.lineTo(4.4, 13.1);
  can.quadTo(4.5, 14, 5.4, 14);
  can.lineTo(10.6, 14);
  can.quadTo(11.5, 14, 11.6, 13.1);
  can.lineTo(12.5, 4);
  p.drawPath(can);
  for (qreal x : {6.25, 8.0, 9.75}) p.drawLine(QPointF(x, 6.5), QPointF(x, 11.5));
}

// An open-topped box with an arrow rising out of it.
void drawSquareAndArrowUp(QPainter& p) {
  // The top edge is left open from x = 5.5 to 10.5, so the arrow's shaft at x = 8 passes through
  // without crossing a line.
  QPainterPath box;
  box.moveTo(5.5, 6.5);
  box.lineTo(3.5, 6.5);
  box.lineTo(3.5, 14.5);
  box.lineTo(12.5, 14.5);
  box.lineTo(12.5, 6.5);
  box.lineTo(10.5, 6.5);
  p.drawPath(box);
  p.drawLine(QPointF(8, 1.5), QPointF(8, 10));
  p.drawLine(QPointF(5.25, 4.25), QPointF(8, 1.5));
  p.drawLine(QPointF(10.75, 4.25), QPointF(8, 1.5));
}

QPainterPath starPath() {
  QPainterPath star;
  // Ten points, 36 degrees apart, alternate between the tips (radius 6.6) and the notches (2.9).
  // The start at -90 degrees is straight up because y grows downwards: point 0 is (8, 1.9) and
  // point 1 about (9.7, 6.15).
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 ? 2.9 : 6.6;
    const qreal angle = -M_PI / 2 + i * M_PI / 5;
    // The centre sits at 8.5 because a star reaches less far down than up: its lowest tips are at
    // about 13.84, which puts the middle of its height near 7.9.
    const QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
    if (i == 0) star.moveTo(point);
    else star.lineTo(point);
  }
  star.closeSubpath();
  return star;
}

void drawStar(QPainter& p) { p.drawPath(starPath()); }

void drawStarSlash(QPainter& p) {
  p.drawPath(starPath());
  QPainterPathStroker gap;
  gap.setWidth(3.2);
  QPainterPath line;
  line.moveTo(2, 2);
  line.lineTo(14, 14);
  // Clears a band wider than the slash, so the line drawn afterwards stands apart from the star.
  // Drawn before the cut, the slash would be erased with it.
  symbolCut(p, gap.createStroke(line));
  p.drawLine(QPointF(2, 2), QPointF(14, 14));
}

void drawExclamationmarkTriangle(QPainter& p) {
  QPainterPath triangle;
  triangle.moveTo(8, 1.8);
  triangle.lineTo(14.6, 13.6);
  triangle.lineTo(1.4, 13.6);
  triangle.closeSubpath();
  p.drawPath(triangle);
  p.drawLine(QPointF(8, 5.8), QPointF(8, 9.6));
  // A point takes its size from the pen, so the dot grows with the stroke width.
  p.drawPoint(QPointF(8, 11.7));
}

void drawRectangleOnRectangle(QPainter& p) {
  // Both ends stop short of the front rectangle, 1.55 units above its top edge and 0.3 to the
  // right of its side, which gives the gap without a cut.
  QPainterPath back;
  back.moveTo(4.5, 3.2);
  back.lineTo(4.5, 2.6);
  back.quadTo(4.5, 1.5, 5.6, 1.5);
  back.lineTo(13.4, 1.5);
  back.quadTo(14.5, 1.5, 14.5, 2.6);
  back.lineTo(14.5, 9.4);
  back.quadTo(14.5, 10.5, 13.4, 10.5);
  back.lineTo(12.8, 10.5);
  p.drawPath(back);
  QPainterPath front;
  front.addRoundedRect(QRectF(1.5, 4.75, 11, 9.5), 1.4, 1.4);
  p.drawPath(front);
}

void drawInsetFilledRectangleOnRectangle(QPainter& p) {
  drawRectangleOnRectangle(p);
  // The fill and the missing pen are needed for the inner rectangle alone; restoring hands the
  // painter back with its outline settings.
  p.save();
  symbolFill(p);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(3.5, 6.75, 7, 5.5), 0.8, 0.8);
  p.restore();
}

void drawPlusRectangle(QPainter& p) {
  QPainterPath frame;
  frame.addRoundedRect(QRectF(1.5, 3, 13, 10), 2, 2);
  p.drawPath(frame);
  p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
  p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
}

QPainterPath flagPath() {
  QPainterPath flag;
  flag.moveTo(3.5, 2.2);
  // The lower edge is this same wave moved down by 7 units. It is traced from right to left, so
  // its control points come in reverse order; a change to one curve has to be repeated in the
  // other for the flag to keep its height.
  flag.cubicTo(6, 1, 8.5, 3.6, 13.5, 2.2);
  flag.lineTo(13.5, 9.2);
  flag.cubicTo(8.5, 10.6, 6, 8, 3.5, 9.2);
  flag.closeSubpath();
  return flag;
}

void drawFlagFill(QPainter& p) {
  p.drawLine(QPointF(3.5, 2), QPointF(3.5, 14.5));
  p.save();
  symbolFill(p);
  // The pen stays on here, so the flag is stroked as well as filled and has the same outer edge as
  // the outlined flag of `drawFlagSlash`.
  p.drawPath(flagPath());
  p.restore();
}

void drawFlagSlash(QPainter& p) {
  p.drawLine(QPointF(3.5, 2), QPointF(3.5, 14.5));
  p.drawPath(flagPath());
  QPainterPathStroker gap;
  gap.setWidth(3.2);
  QPainterPath line;
  line.moveTo(1.5, 1.5);
  line.lineTo(14.5, 14.5);
  symbolCut(p, gap.createStroke(line));
  p.drawLine(QPointF(1.5, 1.5), QPointF(14.5, 14.5));
}

void drawCircleFill(QPainter& p) {
  symbolFill(p);
  p.setPen(Qt::NoPen);
  p.drawPath(symbolCircle(QPointF(8, 8), 5.5));
}

// One row of the symbol table. The names are views of string literals, so they stay valid for the
// whole run, as do pointers to the rows.
struct Entry {
  std::string_view name;
  std::string_view themeName;  // a symbolic icon of the freedesktop theme, if any stands for it
  SymbolDrawing drawing;
  bool needsOwnLayer;  // cuts out of what it drew
};

// The last value has to be true for a drawing that reaches `symbolCut`, be it directly or through
// `drawExclamationmarkBadge`. Adding a cut to a drawing therefore means changing its row too.
constexpr Entry kSymbols[] = {
    {"l.square.fill", "", &drawLSquareFill, true},
    {"folder.fill", "folder-symbolic", &drawFolderFill, false},
    {"photo.on.rectangle.fill", "", &drawPhotoOnRectangleFill, true},
    {"xmark.circle.fill", "", &drawXmarkCircleFill, true},
    {"photo", "image-x-generic-symbolic", &drawPhoto, false},
    {"photo.badge.exclamationmark.fill", "image-missing-symbolic", &drawPhotoBadgeExclamationmarkFill, true},
    {"line.3.horizontal.decrease", "", &drawLinesDecrease, false},
    {"line.3.horizontal.decrease.circle", "", &drawLinesDecreaseCircle, false},
    {"arrow.up.arrow.down", "view-sort-symbolic", &drawArrowUpArrowDown, false},
    {"square.grid.2x2", "view-grid-symbolic", &drawSquareGrid2x2, false},
    {"photo.on.rectangle", "", &drawPhotoOnRectangle, false},
    {"calendar", "x-office-calendar-symbolic", &drawCalendar, false},
    {"calendar.badge.exclamationmark", "", &drawCalendarBadgeExclamationmark, true},
    {"folder", "", &drawFolderOutline, false},
    {"star", "", &drawStar, false},
    {"star.slash", "", &drawStarSlash, true},
    {"exclamationmark.triangle", "", &drawExclamationmarkTriangle, false},
    {"rectangle.on.rectangle", "", &drawRectangleOnRectangle, false},
    {"inset.filled.rectangle.on.rectangle", "", &drawInsetFilledRectangleOnRectangle, false},
    {"plus.rectangle", "", &drawPlusRectangle, false},
    {"flag.fill", "", &drawFlagFill, false},
    {"flag.slash", "", &drawFlagSlash, true},
    {"circle.fill", "", &drawCircleFill, false},
    {"trash", "user-trash-symbolic", &drawTrash, false},
    {"square.and.arrow.up", "document-send-symbolic", &drawSquareAndArrowUp, false},
};

// A linear search that gives null for an unknown name; callers have to check before using the row.
const Entry* entry(std::string_view name) {
  for (const Entry& e : kSymbols)
    if (e.name == name) return &e;
  return nullptr;
}

// A theme icon's shape, filled with `color`: symbolic icons are drawn in one
// colour, which the place they are shown in chooses.
bool paintThemeSymbol(QPainter& painter, std::string_view themeName, const QRectF& box, const QColor& color) {
  // Every `false` from this function sends the caller on to the built-in drawing, so it is
  // returned before anything has been painted.
  if (themeName.empty()) return false;
  const QIcon icon = QIcon::fromTheme(QString::fromUtf8(themeName.data(), int(themeName.size())));
  if (icon.isNull()) return false;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const qreal side = std::min(box.width(), box.height());
  // Asks for device pixels: a side of 16 at a ratio of 1.25 gives 20. Rounding up avoids a picture
  // smaller than its place, and the minimum of 1 keeps an empty box from asking for size zero.
  const int pixels = std::max(1, int(std::ceil(side * ratio)));
  QImage shape = icon.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (shape.isNull()) return false;
  QImage tinted(shape.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(color);
  {
    QPainter mask(&tinted);
    // Keeps the colour already in the image and multiplies it by the icon's alpha, so the icon's
    // own colours drop out. A pixel the icon covers by half turns a colour of opacity 0.8 into
    // 0.4. The inner scope ends this painter before `tinted` is drawn.
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.drawImage(0, 0, shape);
  }
  // A square centred in the box: in one of 20 by 16 the side is 16, with 2 units free at the left
  // and right.
  const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, tinted);
  painter.restore();
  return true;
}

}  // namespace

bool hasCatalogPickerSymbol(std::string_view name) {
  // The filled triangle has no row in the table because `paintSymbol` draws it, so it is named
  // both here and in `paintCatalogPickerSymbol`; the two places have to agree.
  return entry(name) != nullptr || name == "exclamationmark.triangle.fill";
}

void paintCatalogPickerSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
  if (name == "exclamationmark.triangle.fill") {
    paintSymbol(painter, Symbol::exclamationmarkTriangleFill, box, color);
    return;
  }
  const Entry* e = entry(name);
  // An unknown name paints nothing, and an icon made from one is therefore fully transparent.
  if (!e) return;
  if (paintThemeSymbol(painter, e->themeName, box, color)) return;
  paintSymbolDrawing(painter, e->drawing, box, color, 1.3, e->needsOwnLayer ? SymbolLayer::ownLayer : SymbolLayer::painter);
}

QIcon catalogPickerSymbolIcon(std::string_view name, const QColor& color, int size) {
  QIcon icon;
  // A size of 16 gives pixmaps of 16 and 32 pixels. The ratio is set before painting starts, so
  // the box stays 16 by 16 in both and the larger one just gets finer detail.
  for (qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, which would show around the symbol.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCatalogPickerSymbol(painter, name, QRectF(0, 0, size, size), color);
    // Painting has to end before the icon takes the pixmap, since a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace pelora
