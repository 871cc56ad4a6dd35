/*
 * Shows one of three child widgets and hands results to all of them. A store observation of the
 * model moves the result subscription to the new model; another, of the kind, switches the visible
 * child and lays it out. Resizes record the width in measuredWidth_, from which the preferred
 * height and the child's geometry follow. A pick in the menu only sends an action; the view
 * changes when the kind observation reports back.
 */
#include "ScopesFeature/ScopesView.h"

#include <cmath>

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include "ScopesFeature/ScopeViews.h"

namespace pelora {

namespace {
// Room for the hairline just outside the scope.
constexpr int kMargin = 1;
constexpr int kMinimumScopeWidth = 100;
constexpr int kUnmeasuredHeight = 100;
}  // namespace

ScopesView::ScopesView(Store store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      histogram_(new ScopesHistogramView(this)),
      waveform_(new ScopesWaveformView(this)),
      colorWaveform_(new ScopesColorWaveformView(this)) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setMinimumWidth(kMinimumScopeWidth + 2 * kMargin);
  modelObservation_ = store_.observe([](const ScopesFeature::State& state) { return state.model; },
                                     [this](const std::shared_ptr<ScopesModel>& model) { showModel(model); });
  kindObservation_ = store_.observe([](const ScopesFeature::State& state) { return state.selectedScope.get(); },
                                    [this](ScopeKind kind) { showKind(kind); });
}

ScopesView::~ScopesView() = default;

int ScopesView::scopeHeight(std::optional<int> scopeWidth) const {
  if (!scopeWidth) return kUnmeasuredHeight;
  const int width = std::max(*scopeWidth, 0);
  // A width of 201 gives lround(100.5) = 101 for the histogram and 201 for the other two.
  return kind_ == ScopeKind::histogram ? static_cast<int>(std::lround(width * 0.5)) : width;
}

// The margins come off before the ratio is applied and go back on after: 202 leaves 200, so a
// histogram asks for 100 + 2 = 102.
int ScopesView::heightForWidth(int width) const { return scopeHeight(width - 2 * kMargin) + 2 * kMargin; }

QSize ScopesView::sizeHint() const {
  const int width = kMinimumScopeWidth + 2 * kMargin;
  const std::optional<int> scopeWidth =
      measuredWidth_ ? std::optional<int>(*measuredWidth_ - 2 * kMargin) : std::nullopt;
  // Before the first resize this is 102 × 102: the minimum width and the placeholder height, each
  // with two margins.
  return {measuredWidth_.value_or(width), scopeHeight(scopeWidth) + 2 * kMargin};
}

QSize ScopesView::minimumSizeHint() const { return {kMinimumScopeWidth + 2 * kMargin, 0}; }

QWidget* ScopesView::currentScope() const {
  switch (kind_) {
    case ScopeKind::histogram: return histogram_;
    case ScopeKind::waveform: return waveform_;
    case ScopeKind::colorWaveform: return colorWaveform_;
  }
  return histogram_;
}

void ScopesView::showKind(ScopeKind kind) {
  // Set first, because placeScope picks and sizes the child by kind_. The height ratio and the
  // hairline depend on the kind as well, hence the new geometry and repaint below.
  kind_ = kind;
  histogram_->setVisible(kind == ScopeKind::histogram);
  waveform_->setVisible(kind == ScopeKind::waveform);
  colorWaveform_->setVisible(kind == ScopeKind::colorWaveform);
  placeScope();
  updateGeometry();
  update();
}

void ScopesView::showModel(std::shared_ptr<ScopesModel> model) {
  // Cancelled before the model is replaced, so that the former model can no longer trigger
  // showResult. The call at the end shows what the new model already holds, since its observer
  // reports only later publications.
  resultObservation_.cancel();
  model_ = std::move(model);
  if (model_) resultObservation_ = model_->observeResult([this] { showResult(); });
  showResult();
}

void ScopesView::showResult() {
  const std::optional<ScopesResult>* result = model_ ? &model_->result() : nullptr;
  if (result && *result) {
    const ScopesResult& scopes = **result;
    // Hidden children are filled too, so switching the kind needs no new computation.
    histogram_->setBins(scopes.histogramBinsR, scopes.histogramBinsG, scopes.histogramBinsB);
    waveform_->setImage(scopes.waveformImage);
    colorWaveform_->setImage(scopes.colorWaveformImage);
  } else {
    histogram_->setBins({}, {}, {});
    waveform_->setImage(std::nullopt);
    colorWaveform_->setImage(std::nullopt);
  }
}

void ScopesView::placeScope() {
  const std::optional<int> scopeWidth =
      measuredWidth_ ? std::optional<int>(std::max(*measuredWidth_ - 2 * kMargin, 0)) : std::nullopt;
  // Until a resize is recorded, the width falls back to the widget's current one while the height
  // stays at the placeholder, because scopeHeight gets the empty scopeWidth.
  const int width = scopeWidth.value_or(std::max(this->width() - 2 * kMargin, 0));
  currentScope()->setGeometry(kMargin, kMargin, width, scopeHeight(scopeWidth));
}

void ScopesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // An empty optional differs from any number, so the first resize counts as a change. A change of
  // height alone does not ask for a new layout, which could otherwise answer with yet another
  // resize.
  const bool changed = measuredWidth_ != width();
  measuredWidth_ = width();
  placeScope();
  if (changed) updateGeometry();
}

void ScopesView::paintEvent(QPaintEvent*) {
  if (kind_ == ScopeKind::colorWaveform) return;
  // The scope's frame grown by the margin, its one-pixel ring filled.
  const QRect ring = currentScope()->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin);
  const QColor hairline = QColor::fromRgbF(1, 1, 1, 0.1f);
  QPainter painter(this);
  painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), hairline);
  painter.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), hairline);
  // The sides leave out the top and bottom rows, so no corner is painted twice; with a translucent
  // colour the overlap would look brighter.
  painter.fillRect(QRect(ring.left(), ring.top() + 1, 1, ring.height() - 2), hairline);
  painter.fillRect(QRect(ring.right(), ring.top() + 1, 1, ring.height() - 2), hairline);
}

QMenu* ScopesView::makeScopeMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const ScopeKind kind : allScopeKinds) {
    const std::string_view text = label(kind);
    QAction* action = menu->addAction(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    action->setCheckable(true);
    action->setChecked(kind == kind_);
    group->addAction(action);
    // The handler captures a copy of the store instead of this, so a menu with another parent may
    // outlive the view.
    Store store = store_;
    QObject::connect(action, &QAction::triggered, menu,
                     [store, kind] { store.send(ScopesFeature::selectedScopeChanged{kind}); });
  }
  return menu;
}

void ScopesView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeScopeMenu(this);
  // popup returns at once, so the menu has to live on the heap and delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace pelora
