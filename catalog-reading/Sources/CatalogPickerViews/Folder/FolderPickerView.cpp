#include "CatalogPickerViews/Folder/FolderPickerView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSplitter>

#include "CatalogPickerViews/Folder/FolderGridView.h"
#include "CatalogPickerViews/Folder/FolderSidebarView.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

namespace {


constexpr int kFolderSidebarMinimumWidth = 200;
constexpr int kFolderSidebarIdealWidth = 240;
constexpr int kFolderSidebarMaximumWidth = 360;

}  // namespace

FolderPickerView::FolderPickerView(FolderPickerStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), splitter_(new QSplitter(Qt::Horizontal, this)) {
  setObjectName("FolderPickerView");
  sidebar_ = new FolderSidebarView(store_.scope(&FolderPickerFeature::State::sidebar, &FolderPickerFeature::sidebar::action), splitter_);
  sidebar_->setMinimumWidth(kFolderSidebarMinimumWidth);
  sidebar_->setMaximumWidth(kFolderSidebarMaximumWidth);
  detail_ = new QWidget(splitter_);
  grid_ = new FolderGridView(store_.scope(&FolderPickerFeature::State::grid, &FolderPickerFeature::grid::action), detail_);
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
  splitter_->setSizes({kFolderSidebarIdealWidth, 1 << 20});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  grid_->setTitle(store_.state().name);
  actionBar_->cancel = [this] { store_.send(FolderPickerFeature::cancelButtonTapped{}); };
  actionBar_->add = [this] { store_.send(FolderPickerFeature::addButtonTapped{}); };
  bindings_.observe(store_, this, [](const FolderPickerFeature::State& s) { return s.headerProgress(); },
                    [](FolderPickerView* view, const std::optional<HeaderProgress>& progress) {
                      view->grid_->setProgress(progress);
                    });
  bindings_.observe(store_, this, [](const FolderPickerFeature::State& s) { return std::int64_t(s.grid.selection.size()); },
                    [](FolderPickerView* view, std::int64_t count) { view->actionBar_->setSelectionCount(count); });
  alertHost_ = makeAlertHost(store_, &FolderPickerFeature::State::alert, &FolderPickerFeature::alert::action, this);
  attachTask(this, store_, FolderPickerFeature::Action{FolderPickerFeature::task{}});
}

FolderPickerView::~FolderPickerView() = default;

QWidget* FolderPickerView::alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

void FolderPickerView::layoutDetail() {
  const QRect area = detail_->rect();
  grid_->setGeometry(area);
  const int barHeight = actionBar_->sizeHint().height();
  actionBar_->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
  if (qreal(barHeight) != footerHeight_) {
    footerHeight_ = barHeight;
    grid_->setBottomInset(footerHeight_);
  }
}

bool FolderPickerView::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == detail_ && event->type() == QEvent::Resize) ||
      (watched == actionBar_ && event->type() == QEvent::LayoutRequest))
    layoutDetail();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
