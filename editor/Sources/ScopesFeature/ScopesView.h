// The scopes of an editor: the selected scope at the full width it is
// offered (the histogram half as high as wide, the others square; 100 px
// high until the first width is known), redrawn when the model publishes,
// with a menu on a right click to pick the scope. A white hairline at 0.1
// opacity lies just outside the histogram and the waveform, for which the
// view keeps a 1-px margin on every side.
#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "ScopesFeature/ScopesFeature.h"

class QMenu;

namespace pelora {

class ScopesColorWaveformView;
class ScopesHistogramView;
class ScopesWaveformView;

class ScopesView : public QWidget {
 public:
  using Store = StoreView<ScopesFeature::State, ScopesFeature::Action>;

  explicit ScopesView(Store store, QWidget* parent = nullptr);
  ~ScopesView() override;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The picker: one checkable row per kind, in order, the selected one
  // checked; picking a row sends `selectedScopeChanged`. The caller owns it.
  QMenu* makeScopeMenu(QWidget* parent = nullptr);

  // The scope view on show now.
  QWidget* currentScope() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int scopeHeight(std::optional<int> scopeWidth) const;
  void showKind(ScopeKind kind);
  void showModel(std::shared_ptr<ScopesModel> model);
  void showResult();
  void placeScope();

  Store store_;
  ScopeKind kind_ = ScopeKind::histogram;
  std::shared_ptr<ScopesModel> model_;
  // The width measured at the last resize; absent before the first.
  std::optional<int> measuredWidth_;
  ScopesHistogramView* histogram_;
  ScopesWaveformView* waveform_;
  ScopesColorWaveformView* colorWaveform_;
  ObservationToken resultObservation_;
  ObservationToken kindObservation_;
  ObservationToken modelObservation_;
};

}  // namespace pelora
