// The symbols of the side panel's rows, painted in the foreground of where
// they stand: the style kit's own drawings, a few drawn here ("chevron.right",
// "chevron.left", "command", "minus", "rectangle.expand.vertical",
// "rectangle.compress.vertical", "arrow.up.and.line.horizontal.and.arrow.down"),
// and for other names the icon theme's icon of that name when it has one.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

class QPainter;

namespace pelora {

// Whether the panel can paint `name` by itself (in any colour).
bool hasPanelSymbol(std::string_view name);
// Paints `name` centred in `box` (its strokes as heavy as `weight`);
// answers false when neither the panel nor the icon theme knows it.
bool paintPanelSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                      QFont::Weight weight = QFont::Normal);

// A symbol as a widget: `name` in the system font of `pointSize` and
// `weight`, in the primary foreground of its environment (or a colour of
// its own), at `opacity`.
class SymbolImage : public QWidget {
 public:
  SymbolImage(std::string name, double pointSize, QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);

  const std::string& name() const { return name_; }
  double pointSize() const { return pointSize_; }
  QFont::Weight weight() const { return weight_; }
  void setSymbolOpacity(double opacity);
  double symbolOpacity() const { return opacity_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  double pointSize_;
  QFont::Weight weight_;
  double opacity_ = 1;
};

}  // namespace pelora
