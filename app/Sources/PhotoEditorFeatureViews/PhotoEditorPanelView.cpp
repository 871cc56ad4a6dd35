#include "PhotoEditorFeatureViews/PhotoEditorPanelView.h"

#include <QPainter>
#include <QVBoxLayout>


namespace pelora {

namespace {

// One section's place: the scheme's surface, rounded.
class PanelSection : public QWidget {
 public:
  PanelSection(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }
};

// Scopes, the seven balance rows, the looks.
constexpr int kSectionHeights[] = {160, 7 * 28, 240};
constexpr int kSectionSpacing = 10;

}  // namespace

PhotoEditorPanelView::PhotoEditorPanelView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("PhotoEditorPanelView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSectionSpacing);
  for (int height : kSectionHeights) {
    auto* section = new PanelSection(height, this);
    layout->addWidget(section);
    sections_.push_back(section);
  }
}

}  // namespace pelora
