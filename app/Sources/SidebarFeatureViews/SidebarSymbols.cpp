/*
 * Finds a symbol in a constant table by its name and custom flag, and paints it with the drawing
 * function stored in that entry. The functions draw with whatever pen and transform the painter
 * has on entry, and several change these without putting them back. Within a drawing the order of
 * calls carries meaning: outlines come before symbolFill, which makes the shapes after it solid,
 * and symbolCut takes a hole out of what is already there. A badge is therefore drawn in three
 * steps: base shape, cut, then the mark inside the hole.
 */
#include "SidebarFeatureViews/SidebarSymbols.h"

#include <QPainterPath>
#include <array>
#include <cmath>

#include "PeloraStyles/SymbolDrawing.h"

namespace pelora {

namespace {

// The drawings, on the 16-unit grid of the style kit's symbol painter.
QPainterPath folderShape() {
  QPainterPath path;
  path.moveTo(1.5, 4);
  // Rounded corners are quadratic curves whose control point is the sharp corner itself. Here the
  // corner is (1.5, 2.8), and the curve starts 1.2 units below it and ends 1.2 units to its right.
  path.quadTo(1.5, 2.8, 2.7, 2.8);
  path.lineTo(6, 2.8);
  path.lineTo(7.4, 4.3);
  path.lineTo(13.3, 4.3);
  path.quadTo(14.5, 4.3, 14.5, 5.5);
  path.lineTo(14.5, 12);
  path.quadTo(14.5, 13.2, 13.3, 13.2);
  path.lineTo(2.7, 13.2);
  path.quadTo(1.5, 13.2, 1.5, 12);
  path.closeSubpath();
  return path;
}
void folder(QPainter& p) {
  p.drawPath(folderShape());
  p.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
}
void folderFill(QPainter& p) {
  // Must precede the path, as it only affects shapes drawn afterwards.
  symbolFill(p);
  p.drawPath(folderShape());
}
void folderBadgeQuestionmark(QPainter& p) {
  folder(p);
  // The hole comes after the folder and before the question mark; any other order would leave
  // folder lines behind the mark or cut the mark away.
  symbolCut(p, symbolCircle(QPointF(12, 11.5), 4.2));
  QPainterPath hook;
  // arcMoveTo sets the start without drawing; arcTo alone would join the arc to the path's origin
  // with a line. The arc starts at 160 degrees and sweeps 250 clockwise to -90, the bottom of its
  // circle at (12, 11.4), from where the stem runs down to 12.4.
  hook.arcMoveTo(QRectF(10.4, 8.2, 3.2, 3.2), 160);
  hook.arcTo(QRectF(10.4, 8.2, 3.2, 3.2), 160, -250);
  hook.lineTo(12, 12.4);
  p.drawPath(hook);
  // A point is as large as the pen is wide, so the dot follows the line width and needs a visible
  // pen.
  p.drawPoint(QPointF(12, 14.4));
}
void house(QPainter& p) {
  QPainterPath path;
  path.moveTo(1.5, 8);
  path.lineTo(8, 2);
  path.lineTo(14.5, 8);
  p.drawPath(path);
  QPainterPath body;
  body.moveTo(3.5, 6.5);
  body.lineTo(3.5, 14);
  body.lineTo(12.5, 14);
  body.lineTo(12.5, 6.5);
  p.drawPath(body);
  p.drawRect(QRectF(6.7, 10, 2.6, 4));
}
// The body spans 5 to 11.5 vertically, so 8.25 is its middle, where the dot and the external
// drive's extra line both sit.
void drive(QPainter& p, bool external) {
  p.drawRoundedRect(QRectF(1.5, 5, 13, 6.5), 1.6, 1.6);
  p.drawPoint(QPointF(12, 8.25));
  if (external) p.drawLine(QPointF(3.8, 8.25), QPointF(8, 8.25));
}
void externalDrive(QPainter& p) { drive(p, true); }
void internalDrive(QPainter& p) {
  drive(p, false);
  // The feet start at 11.5, the lower edge of the body that drive() draws, so they have to move if
  // the body's height changes.
  p.drawLine(QPointF(3.5, 11.5), QPointF(3.5, 13));
  p.drawLine(QPointF(12.5, 11.5), QPointF(12.5, 13));
}
void externalDriveBadgeXmark(QPainter& p) {
  drive(p, true);
  // Clears the corner of the finished drive, so that the cross drawn next does not run into its
  // outline.
  symbolCut(p, symbolCircle(QPointF(12, 11.5), 4.2));
  p.drawLine(QPointF(10.4, 9.9), QPointF(13.6, 13.1));
  p.drawLine(QPointF(13.6, 9.9), QPointF(10.4, 13.1));
}
void squareGrid3x3Fill(QPainter& p) {
  symbolFill(p);
  // Without a pen the squares keep their exact size: a step of 4.6 less a side of 3.8 leaves a gap
  // of 0.8, and the last square ends at 1.5 + 9.2 + 3.8 = 14.5.
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      p.drawRoundedRect(QRectF(1.5 + column * 4.6, 1.5 + row * 4.6, 3.8, 3.8), 0.8, 0.8);
}
// Walks ten corners 36 degrees apart, taking the outer radius at even steps and the inner one at
// odd steps. It starts at -90 degrees, which is the top because y grows downwards. With centre (8,
// 8.4) and radii 4.6 and 1.9 the first corner is (8, 3.8) and the second about (9.12, 6.86).
QPainterPath star(QPointF c, qreal outer, qreal inner) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const qreal r = i % 2 ? inner : outer;
    const qreal a = -M_PI / 2 + i * M_PI / 5;
    const QPointF point(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) path.moveTo(point); else path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}
void starSquareFill(QPainter& p) {
  symbolFill(p);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  // The centre lies 0.4 below the middle of the square because a five-pointed star reaches less
  // far down than up: this one spans about 3.8 to 12.1, which is nearly even around 8.
  symbolCut(p, star(QPointF(8, 8.4), 4.6, 1.9));
}
void xmarkApp(QPainter& p) {
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
  p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}
void clock(QPainter& p) {
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.drawLine(QPointF(8, 4), QPointF(8, 8));
  p.drawLine(QPointF(8, 8), QPointF(10.8, 9.6));
}
// Only the front card is a whole rectangle; the two behind it are open paths showing a left and a
// bottom edge. `forward` shifts the front card and the middle one's left edge one unit to the
// left, while the rear one stays put.
void stackShape(QPainter& p, bool forward) {
  p.drawRoundedRect(QRectF(forward ? 4.5 : 5.5, 1.5, 9, 8), 1.5, 1.5);
  QPainterPath middle;
  middle.moveTo(forward ? 2.8 : 3.8, 5.5);
  middle.lineTo(forward ? 2.8 : 3.8, 10.5);
  middle.quadTo(forward ? 2.8 : 3.8, 11.7, forward ? 4 : 5, 11.7);
  middle.lineTo(12, 11.7);
  p.drawPath(middle);
  QPainterPath back;
  back.moveTo(1.3, 8);
  back.lineTo(1.3, 13.2);
  back.quadTo(1.3, 14.4, 2.5, 14.4);
  back.lineTo(10, 14.4);
  p.drawPath(back);
}
void squareStack3dDownRight(QPainter& p) { stackShape(p, false); }
void photoOnRectangleFill(QPainter& p) {
  // Drawn before symbolFill so that the rear picture stays an outline while the front one becomes
  // solid.
  p.drawRoundedRect(QRectF(1.5, 1.5, 11, 9), 1.5, 1.5);
  symbolFill(p);
  p.drawRoundedRect(QRectF(4, 4.5, 10.5, 9), 1.5, 1.5);
  QPainterPath hills;
  hills.moveTo(5, 12.5);
  hills.lineTo(8, 9);
  hills.lineTo(10, 11);
  hills.lineTo(11.5, 9.8);
  hills.lineTo(13.5, 12.5);
  hills.closeSubpath();
  symbolCut(p, hills);
  symbolCut(p, symbolCircle(QPointF(11.5, 6.8), 1));
}
void rectangleStack(QPainter& p) {
  p.drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 1.5, 1.5);
  // The lines get shorter towards the top, 10 and then 7 units against the card's 13, which makes
  // them read as cards further back.
  p.drawLine(QPointF(3, 3.5), QPointF(13, 3.5));
  p.drawLine(QPointF(4.5, 1.5), QPointF(11.5, 1.5));
}
void lSquareFill(QPainter& p) {
  symbolFill(p);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  // The letter is a closed outline, not a stroke, because it is cut out as an area; its stem and
  // its foot are both 1.4 units thick.
  QPainterPath letter;
  letter.moveTo(5.5, 4);
  letter.lineTo(6.9, 4);
  letter.lineTo(6.9, 10.6);
  letter.lineTo(10.8, 10.6);
  letter.lineTo(10.8, 12);
  letter.lineTo(5.5, 12);
  letter.closeSubpath();
  symbolCut(p, letter);
}
void plusRectangle(QPainter& p) {
  p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.5, 1.5);
  p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
  p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
}
void rectangleOnRectangle(QPainter& p) {
  p.drawRoundedRect(QRectF(4.5, 1.5, 10, 8), 1.5, 1.5);
  QPainterPath front;
  // An open path that begins on the other card's left edge at (4.5, 5) and ends on its lower edge
  // at (11.3, 9.5), so no line crosses that card. Both ends must follow if the card is moved.
  front.moveTo(4.5, 5);
  front.lineTo(2.8, 5);
  front.quadTo(1.5, 5, 1.5, 6.3);
  front.lineTo(1.5, 13.2);
  front.quadTo(1.5, 14.5, 2.8, 14.5);
  front.lineTo(10, 14.5);
  front.quadTo(11.3, 14.5, 11.3, 13.2);
  front.lineTo(11.3, 9.5);
  p.drawPath(front);
}
void insetFilledRectangleOnRectangle(QPainter& p) {
  rectangleOnRectangle(p);
  symbolFill(p);
  p.setPen(Qt::NoPen);
  // Leaves 1.5 units on every side to the card outline that rectangleOnRectangle draws from (4.5,
  // 1.5) to (14.5, 9.5).
  p.drawRoundedRect(QRectF(6, 3, 7, 5), 0.8, 0.8);
}
void camera(QPainter& p) {
  QPainterPath body;
  body.moveTo(1.5, 5.8);
  body.quadTo(1.5, 4.5, 2.8, 4.5);
  body.lineTo(4.8, 4.5);
  body.lineTo(6, 2.8);
  body.lineTo(10, 2.8);
  body.lineTo(11.2, 4.5);
  body.lineTo(13.2, 4.5);
  body.quadTo(14.5, 4.5, 14.5, 5.8);
  body.lineTo(14.5, 12.2);
  body.quadTo(14.5, 13.5, 13.2, 13.5);
  body.lineTo(2.8, 13.5);
  body.quadTo(1.5, 13.5, 1.5, 12.2);
  body.closeSubpath();
  p.drawPath(body);
  p.drawEllipse(QPointF(8, 8.8), 2.6, 2.6);
}
void calendar(QPainter& p) {
  p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.8, 1.8);
  p.drawLine(QPointF(1.5, 5.8), QPointF(14.5, 5.8));
  // Switched on only after the frame and header line, since a solid frame would swallow the day
  // squares.
  symbolFill(p);
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) p.drawRect(QRectF(3.5 + column * 2.5, 7.8 + row * 2.6, 1.4, 1.4));
}
void doc(QPainter& p) {
  QPainterPath page;
  page.moveTo(3, 1.5);
  page.lineTo(9.5, 1.5);
  page.lineTo(13, 5);
  page.lineTo(13, 14.5);
  page.lineTo(3, 14.5);
  page.closeSubpath();
  p.drawPath(page);
  QPainterPath corner;
  corner.moveTo(9.5, 1.5);
  corner.lineTo(9.5, 5);
  corner.lineTo(13, 5);
  p.drawPath(corner);
}
// Each of the six blades runs from a circle of radius 2.6 to the rim, with its outer end turned a
// further 0.9 radians so that the lines appear to swirl. The first goes from (10.6, 8) to about
// (12.0, 13.1).
void cameraAperture(QPainter& p) {
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  for (int i = 0; i < 6; ++i) {
    const qreal a = i * M_PI / 3;
    const QPointF inner(8 + 2.6 * std::cos(a), 8 + 2.6 * std::sin(a));
    const QPointF outer(8 + 6.5 * std::cos(a + 0.9), 8 + 6.5 * std::sin(a + 0.9));
    p.drawLine(inner, outer);
  }
}

// The custom symbols, after the shapes of their images (a 24 unit box
// scaled to 16).
void customFolderFillBadgeEye(QPainter& p) {
  // From here on coordinates are in the 24 unit box, so 24 lands on 16. The scale stays on the
  // painter after the function returns.
  p.scale(16.0 / 24, 16.0 / 24);
  symbolFill(p);
  p.setPen(Qt::NoPen);
  QPainterPath body;
  body.moveTo(2, 5.5);
  body.quadTo(2, 4, 3.5, 4);
  body.lineTo(8.5, 4);
  body.lineTo(10.5, 6);
  body.lineTo(19.5, 6);
  body.quadTo(21, 6, 21, 7.5);
  body.lineTo(21, 11.7);
  // Curves the folder's lower right side inwards to make room for the eye.
  body.quadTo(13, 10.5, 10.4, 19);
  body.lineTo(3.5, 19);
  body.quadTo(2, 19, 2, 17.5);
  body.closeSubpath();
  p.drawPath(body);
  QPainterPath eye;
  eye.moveTo(11.2, 18);
  // A quadratic curve reaches only halfway to its control point, so the lids at 11 and 25 give an
  // eye from 14.5 to 21.5, centred on 18.
  eye.quadTo(17, 11, 22.8, 18);
  eye.quadTo(17, 25, 11.2, 18);
  p.drawPath(eye);
  symbolCut(p, symbolCircle(QPointF(17, 18), 1.6));
}
void customSquareStack3dDownForwardBadge(QPainter& p) {
  p.scale(16.0 / 24, 16.0 / 24);
  QPen pen = p.pen();
  // The width is scaled along with the shapes: 1.5 here comes out as 1 on the 16 unit grid.
  // Working on a copy of the current pen keeps its colour and other settings.
  pen.setWidthF(1.5);
  p.setPen(pen);
  p.drawRoundedRect(QRectF(6, 2, 12, 11), 2, 2);
  QPainterPath middle;
  middle.moveTo(4, 8.5);
  middle.lineTo(4, 15);
  middle.quadTo(4, 17, 6, 17);
  middle.lineTo(16, 17);
  p.drawPath(middle);
  QPainterPath back;
  back.moveTo(2, 11.5);
  back.lineTo(2, 18);
  back.quadTo(2, 20, 4, 20);
  back.lineTo(13, 20);
  p.drawPath(back);
  symbolFill(p);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(18.5, 18.5), 4, 4);
}

struct Entry {
  // A view, not a copy: the text must outlive the table, as string literals do.
  std::string_view name;
  bool custom;
  SymbolDrawing drawing;
};

// The array's length is deduced, so a new symbol needs only its own line here. If a name and flag
// pair appeared twice, the first would win.
const std::array kSymbols{
    Entry{"square.grid.3x3.fill", false, squareGrid3x3Fill},
    Entry{"star.square.fill", false, starSquareFill},
    Entry{"xmark.app", false, xmarkApp},
    Entry{"clock", false, clock},
    Entry{"square.stack.3d.down.right", false, squareStack3dDownRight},
    Entry{"folder", false, folder},
    Entry{"folder.fill", false, folderFill},
    Entry{"folder.badge.questionmark", false, folderBadgeQuestionmark},
    Entry{"house", false, house},
    Entry{"externaldrive", false, externalDrive},
    Entry{"internaldrive", false, internalDrive},
    Entry{"externaldrive.badge.xmark", false, externalDriveBadgeXmark},
    Entry{"photo.on.rectangle.fill", false, photoOnRectangleFill},
    Entry{"rectangle.stack", false, rectangleStack},
    Entry{"l.square.fill", false, lSquareFill},
    Entry{"plus.rectangle", false, plusRectangle},
    Entry{"rectangle.on.rectangle", false, rectangleOnRectangle},
    Entry{"inset.filled.rectangle.on.rectangle", false, insetFilledRectangleOnRectangle},
    Entry{"camera", false, camera},
    Entry{"calendar", false, calendar},
    Entry{"doc", false, doc},
    Entry{"camera.aperture", false, cameraAperture},
    Entry{"custom.folder.fill.badge.eye", true, customFolderFillBadgeEye},
    Entry{"custom.square.stack.3d.down.forward.badge", true, customSquareStack3dDownForwardBadge},
};

// Both the name and the flag have to match, so a custom name asked for as a system symbol is not
// found. The result points into the table and stays valid; null means there is no such symbol.
const Entry* sidebarSymbolEntry(std::string_view name, bool custom) {
  for (const Entry& e : kSymbols)
    if (e.name == name && e.custom == custom) return &e;
  return nullptr;
}

}  // namespace

// Shares its lookup with paintSidebarSymbol, so the two cannot disagree about which symbols exist.
bool hasSidebarSymbol(std::string_view name, bool custom) { return sidebarSymbolEntry(name, custom) != nullptr; }

void paintSidebarSymbol(QPainter& painter, std::string_view name, bool custom, const QRectF& box, const QColor& color) {
  // Each on a layer of its own: the badges' cut-outs must not clear the row.
  if (const Entry* e = sidebarSymbolEntry(name, custom))
    paintSymbolDrawing(painter, e->drawing, box, color, 1.3, SymbolLayer::ownLayer);
}

}  // namespace pelora
