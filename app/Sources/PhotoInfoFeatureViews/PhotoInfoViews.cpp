#include "PhotoInfoFeatureViews/PhotoInfoViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace pelora {

PhotoInfoView::PhotoInfoView(Store store, Layout layout, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), layout_(layout), fileName_(new QLabel(this)) {
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(fileName_, 1);
  fileName_->setAlignment(layout_ == Layout::line ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  fileName_->setWordWrap(layout_ == Layout::stacked);
  observation_ = store_.observe([](const PhotoInfoFeature::State& s) { return s.primaryFileName(); },
                                [this](const std::optional<std::string>& name) {
                                  fileName_->setText(QString::fromStdString(name.value_or("")));
                                });
}

void PhotoInfoView::setForegroundStyles(const QColor& primary, const QColor&, const QColor&) {
  QPalette palette = fileName_->palette();
  palette.setColor(QPalette::WindowText, primary);
  fileName_->setPalette(palette);
}

QString PhotoInfoView::text() const { return fileName_->text(); }

PhotoContextMenuView::PhotoContextMenuView(Store store, QWidget* parent) : QMenu(parent), store_(std::move(store)) {
  setObjectName("PhotoContextMenuView");
}

}  // namespace pelora
