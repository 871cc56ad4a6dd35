/*
 * Builds the capsule's controls once and ties them to the store in both directions. Clicks and
 * menu choices leave as actions through callbacks; state comes back through five observations,
 * whose handlers set it on the controls. The children are created before the observations, because
 * the handlers use their pointers.
 */
#include "ToolbarPanelFeatureViews/ToolbarPanelView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "PeloraStyles/StyleEnvironment.h"
#include "ToolbarPanelFeatureViews/ModeButtons.h"
#include "ToolbarPanelFeatureViews/StatusPanel.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"
#include "ToolbarPanelFeatureViews/ViewControls.h"

namespace pelora {

namespace {

// The window's toolbar is this tall; the capsule sits centred in it.
constexpr int kToolbarHeight = 52;
constexpr int kCapsuleRowPadding = 10;
// The mode buttons sit 3 points nearer the capsule's end than the rest.
constexpr int kModesShift = 3;
constexpr int kStatusLeadingPadding = 5;

using F = ToolbarPanelFeature;

// Holds all that ToolbarViewControls::setValues takes, so a single observation can deliver the
// values together.
struct ControlValues {
  CanvasColor color;
  ZoomSettings zoom;
  std::int64_t gridColumns;
  PhotoGridColumnRange range;
  bool showsGrid, showsZoom;
  bool operator==(const ControlValues&) const = default;
};

}  // namespace

ToolbarPanelView::ToolbarPanelView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ToolbarPanelView");
  setFixedHeight(kToolbarHeight);
  toolbarPanelStyling(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  container_ = new ToolbarPanelContainer(this);
  // With only a vertical alignment the capsule keeps its own height and still takes the full
  // width.
  outer->addWidget(container_, 0, Qt::AlignVCenter);
  QHBoxLayout* row = container_->row();
  // This replaces the container's own left margin of 10 with 10 - 3 = 7, which moves the mode
  // buttons outwards.
  row->setContentsMargins(kCapsuleRowPadding - kModesShift, 0, kCapsuleRowPadding, 0);

  // The callbacks capture this copy by value and so do not reach through the widget. The
  // constructor's parameter has already been moved from by now.
  const View store_view = store_;
  modes_ = new ToolbarModesView([store_view](ProjectMode mode) { store_view.send(F::modeButtonTapped{mode}); },
                                container_);
  status_ = new ToolbarPanelStatusView(
      [store_view](UUID id) { store_view.send(F::cancelExportButtonTapped{id}); },
      [store_view](std::int64_t id) { store_view.send(F::cancelImportButtonTapped{id}); }, container_);
  status_->setOnRetryImport([store_view](std::int64_t id) { store_view.send(F::retryImportButtonTapped{id}); });
  auditioning_ = new AuditioningView([store_view] { store_view.send(F::clearAuditioningButtonTapped{}); }, container_);
  controls_ = new ToolbarViewControls(
      ToolbarViewControls::Callbacks{
          [store_view](CanvasColor color) { store_view.send(F::canvasColorChanged{color}); },
          [store_view](ZoomSettings zoom) { store_view.send(F::zoomSettingsChanged{zoom}); },
          [store_view](std::int64_t count) { store_view.send(F::gridColumnsChanged{count}); }},
      container_);

  row->addWidget(modes_, 0, Qt::AlignVCenter);
  // The 3 taken off the margin is given back here, so the gap is 3 + 5 = 8 and the status stays
  // where it would be without the shift.
  row->addSpacing(kModesShift + kStatusLeadingPadding);
  row->addWidget(status_, 0, Qt::AlignVCenter);
  // Two stretches of equal weight share the free width, so the pill is centred between the status
  // and the controls, not in the capsule as a whole.
  row->addStretch(1);
  row->addWidget(auditioning_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(controls_, 0, Qt::AlignVCenter);

  // Both values decide the panel's colours, so they are observed as a pair. They are set on this
  // widget, at the top of the subtree that toolbarPanelStyling has styled.
  observations_.push_back(store_.observe(
      [](const F::State& s) { return std::pair(s.canvasColor.get(), s.panelContext()); },
      [this](const std::pair<CanvasColor, ToolbarPanelContext>& look) {
        environment::setCanvasColor(this, look.first);
        environment::set<ToolbarPanelContextKey>(this, look.second);
      }));
  observations_.push_back(store_.observe([](const F::State& s) { return s.navSession.get().mode(); },
                                         [this](ProjectMode mode) { modes_->setSelection(mode); }));
  observations_.push_back(store_.observe([](const F::State& s) { return s.status(); },
                                         [this](const ToolbarPanelStatus& status) { status_->setStatus(status); }));
  observations_.push_back(
      store_.observe([](const F::State& s) { return s.audition.get(); },
                     [this](const std::optional<Audition>& audition) { auditioning_->setAudition(audition); }));
  observations_.push_back(store_.observe(
      [](const F::State& s) {
        return ControlValues{s.canvasColor.get(),
                             s.zoomSettings.get(),
                             s.gridColumns.read([](const PhotoGridColumns& c) { return c.count(); }),
                             s.gridColumnsRange(),
                             s.showsGridControls(),
                             s.showsZoomControls()};
      },
      [this](const ControlValues& v) {
        controls_->setValues(v.color, v.zoom, v.gridColumns, v.range, v.showsGrid, v.showsZoom);
      }));
}

}  // namespace pelora
