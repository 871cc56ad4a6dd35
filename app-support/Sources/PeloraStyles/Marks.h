// Small image views of the kit: the Show in File Manager icon, the product
// mark, and a container that shows content over each canvas colour.
#pragma once

#include <QImage>
#include <QWidget>

#include "CanvasColor/CanvasColor.h"

class QHBoxLayout;
class QPushButton;

namespace pelora {

// The "magnifyingglass.circle.fill" symbol in the primary foreground level,
// sized by the widget's font; it sets no font or colour of its own.
class RevealInFileManagerIcon : public QWidget {
 public:
  explicit RevealInFileManagerIcon(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The product mark, as the bare image of the kit's resource.
QImage peloraMarkImage();

// The product mark drawn aspect-fit and centred in whatever size it is given.
class PeloraMark : public QWidget {
 public:
  explicit PeloraMark(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Where the mark is drawn inside the widget's rectangle.
  QRectF markRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage image_;
};

// Shows content over a chosen canvas colour, with a bar of buttons, one per
// canvas colour, that switches it; the current colour's title is underlined.
class CanvasColorPreview : public QWidget {
 public:
  CanvasColorPreview(CanvasColor initial, QWidget* content, QWidget* parent = nullptr);
  CanvasColor canvasColor() const { return canvasColor_; }
  void setCanvasColor(CanvasColor color);
  QWidget* content() const { return content_; }
  QPushButton* button(CanvasColor color) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refreshButtons();

  CanvasColor canvasColor_;
  QWidget* content_;
  QWidget* bar_;
  std::array<QPushButton*, 4> buttons_{};
};

}  // namespace pelora
