#include "EmptyStateFeatureViews/EmptyPhotoViews.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelora {

namespace {

// A framed landscape: the stand-in of the photo symbol.
class PhotoSymbol : public QWidget {
 public:
  explicit PhotoSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(44, 34); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(QPalette::WindowText);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(1, 1, 42, 32), 5, 5);
    QPainterPath inside;
    inside.addRect(QRectF(5, 5, 34, 24));
    painter.drawPath(frame.subtracted(inside));
    QPolygonF hills{QPointF(5, 29), QPointF(17, 14), QPointF(25, 22), QPointF(30, 17), QPointF(39, 29)};
    painter.drawPolygon(hills);
    painter.drawEllipse(QPointF(30, 11), 3, 3);
  }
};

void build(QWidget* view) {
  auto* layout = new QVBoxLayout(view);
  layout->addStretch(1);
  auto* symbol = new PhotoSymbol(view);
  layout->addWidget(symbol, 0, Qt::AlignHCenter);
  auto* text = new QLabel("No photo selected", view);
  text->setObjectName("emptyPhotoText");
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  layout->addStretch(1);
  QPalette palette = view->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.55f));
  view->setPalette(palette);
}

}  // namespace

EmptySingleView::EmptySingleView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("EmptySingleView");
  build(this);
}

EmptyLightboxView::EmptyLightboxView(QWidget* parent) : QWidget(parent) {
  setObjectName("EmptyLightboxView");
  build(this);
}

}  // namespace pelora
