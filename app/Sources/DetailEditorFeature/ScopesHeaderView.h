// The scopes header as a widget: an expandable chicklet row (comfortable,
// no actions) whose header holds a leading chevron and the titles
// "Histogram", "Waveform", "Color" 15 apart, and whose detail, while
// expanded, is the scopes view padded 5 above, 10 at the sides and below.
// Titles are plain, take no focus, and show in the primary level while the
// header is collapsed or for the selected scope, else in the secondary one.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <array>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/ScopesHeaderFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

class ExpandableRow;
class ParentRowContent;

class ScopesHeaderView : public QWidget {
 public:
  using Store = StoreView<ScopesHeaderFeature::State, ScopesHeaderFeature::Action>;

  // The title of one scope.
  class ScopeButton : public QAbstractButton {
   public:
    ScopeButton(ScopeKind scope, Store store, QWidget* parent = nullptr);
    ScopeKind scope() const { return scope_; }
    // Whether the title stands in the primary level now.
    bool isPrimary() const { return isPrimary_; }
    void setPrimary(bool isPrimary);
    QSize sizeHint() const override;

   protected:
    void paintEvent(QPaintEvent* event) override;

   private:
    ScopeKind scope_;
    bool isPrimary_ = true;
  };

  explicit ScopesHeaderView(Store store, QWidget* parent = nullptr);

  ExpandableRow* row() const { return row_; }
  ParentRowContent* parentContent() const { return content_; }
  const std::array<ScopeButton*, 3>& titles() const { return titles_; }

 private:
  void refresh();

  Store store_;
  ExpandableRow* row_;
  ParentRowContent* content_;
  std::array<ScopeButton*, 3> titles_{};
  ObservationToken expansionObservation_;
  ObservationToken selectionObservation_;
};

}  // namespace pelora
