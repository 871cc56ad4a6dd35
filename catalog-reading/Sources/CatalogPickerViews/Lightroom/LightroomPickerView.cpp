#include "CatalogPickerViews/Lightroom/LightroomPickerView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSplitter>

#include "CatalogPickerViews/Lightroom/LightroomGridView.h"
#include "CatalogPickerViews/Lightroom/LightroomSidebarView.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

namespace {


constexpr int kLightroomSidebarMinimumWidth = 200;
constexpr int kLightroomSidebarIdealWidth = 240;
constexpr int kLightroomSidebarMaximumWidth = 360;

}  // namespace

LightroomPickerView::LightroomPickerView(LightroomPickerStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), splitter_(new QSplitter(Qt::Horizontal, this)) {
  setObjectName("LightroomPickerView");
  sidebar_ = new LightroomSidebarView(store_.scope(&LightroomPickerFeature::State::sidebar, &LightroomPickerFeature::sidebar::action), splitter_);
  sidebar_->setMinimumWidth(kLightroomSidebarMinimumWidth);
  sidebar_->setMaximumWidth(kLightroomSidebarMaximumWidth);
  detail_ = new QWidget(splitter_);
  grid_ = new LightroomGridView(store_.scope(&LightroomPickerFeature::State::grid, &LightroomPickerFeature::grid::action), detail_);
  actionBar_ = new PickerActionBar(detail_);
  actionBar_->raise();
  detail_->installEventFilter(this);
  actionBar_->installEventFilter(this);
  splitter_->addWidget(sidebar_);
  splitter_->addWidget(detail_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, false);
  splitter_->setChildrenCollapsible(false);
  splitter_->setSizes({kLightroomSidebarIdealWidth, 1 << 20});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  grid_->setTitle(store_.state().name);
  actionBar_->cancel = [this] { store_.send(LightroomPickerFeature::cancelButtonTapped{}); };
  actionBar_->add = [this] { store_.send(LightroomPickerFeature::addButtonTapped{}); };
  bindings_.observe(store_, this, [](const LightroomPickerFeature::State& s) { return std::int64_t(s.grid.selection.size()); },
                    [](LightroomPickerView* view, std::int64_t count) { view->actionBar_->setSelectionCount(count); });
  alertHost_ = makeAlertHost(store_, &LightroomPickerFeature::State::alert, &LightroomPickerFeature::alert::action, this);
  attachTask(this, store_, LightroomPickerFeature::Action{LightroomPickerFeature::task{}});
}

LightroomPickerView::~LightroomPickerView() = default;

QWidget* LightroomPickerView::alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

void LightroomPickerView::layoutDetail() {
  const QRect area = detail_->rect();
  grid_->setGeometry(area);
  const int barHeight = actionBar_->sizeHint().height();
  actionBar_->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
  if (qreal(barHeight) != footerHeight_) {
    footerHeight_ = barHeight;
    grid_->setBottomInset(footerHeight_);
  }
}

bool LightroomPickerView::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == detail_ && event->type() == QEvent::Resize) ||
      (watched == actionBar_ && event->type() == QEvent::LayoutRequest))
    layoutDetail();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
