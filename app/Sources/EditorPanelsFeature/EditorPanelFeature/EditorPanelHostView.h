// What the four generic views of a panel host share: each shows one element
// of the hosted editor (its body, switch, reset button or title audition)
// and builds it again only when the host comes to hold another editor.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelDetailFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

class EditorPanelHostView : public QWidget {
 public:
  using DetailStore = StoreView<EditorPanelDetailFeature::State, EditorPanelDetailFeature::Action>;
  using CaseScope = EditorPanelDetailFeature::CaseScope;

  // The hosted editor's element now.
  QWidget* element() const { return element_; }

 protected:
  explicit EditorPanelHostView(QWidget* parent);
  // The host's view scoped to its editor: `State::detail`, case `detail`.
  template <class S, class A>
  static DetailStore scopeToDetail(const StoreView<S, A>& store) {
    return store.scope(&S::detail, &S::Feature::detail::action);
  }
  // Starts following the hosted editor; call once, from the constructor of
  // the final class.
  void attach(DetailStore store);
  // The element of the case `scope` holds.
  virtual QWidget* makeElement(const CaseScope& scope) = 0;
  // Before the element of the previous case goes away.
  virtual void willRemove(QWidget*) {}

 private:
  void show(const DetailStore& store);

  QWidget* element_ = nullptr;
  ObservationToken case_;
};

}  // namespace pelora
