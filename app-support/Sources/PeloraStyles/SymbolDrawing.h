// Symbols drawn by our own hand with QPainter, for names the icon theme does
// not draw or must not colour: each is a drawing on a grid of 16 by 16
// units in one colour, so it takes whatever colour its place asks for. The
// modules keep their drawings by symbol name; this paints any of them and
// gives them their common strokes.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace pelora {

// One symbol on the 16-unit grid, drawn with the pen and brush the painter
// sets up: a line of the symbol's width and colour, round caps and joins,
// no fill.
using SymbolDrawing = void (*)(QPainter&);

// Where a drawing is made: `painter`, straight on the caller's painter, at
// the box wherever it lies; `ownLayer`, on a layer of its own placed over the
// box, so that the drawing's cut-outs clear only the symbol and not what
// lies beneath it (the layer keeps the device's pixel ratio).
enum class SymbolLayer { painter, ownLayer };

// Paints `drawing` centred in `box`, its grid scaled to the box's shorter
// side, its lines `lineWidth` grid units wide, in `color`.
void paintSymbolDrawing(QPainter& painter, SymbolDrawing drawing, const QRectF& box, const QColor& color,
                        qreal lineWidth, SymbolLayer layer);

// For the drawings: from here on shapes are filled in the symbol's colour.
void symbolFill(QPainter& painter);
// For the drawings: clears `path` out of what is drawn so far (a badge's gap).
void symbolCut(QPainter& painter, const QPainterPath& path);
// A circle as a path.
QPainterPath symbolCircle(QPointF centre, qreal radius);

}  // namespace pelora
