// The body of the hosted editor.
#pragma once

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelHostView.h"

namespace pelora {

class EditorView final : public EditorPanelHostView {
 public:
  // Over a host's store (`EditorPanelFeature<ID>`, any ID).
  template <class S, class A>
  explicit EditorView(const StoreView<S, A>& store, QWidget* parent = nullptr) : EditorPanelHostView(parent) {
    attach(scopeToDetail(store));
  }

 private:
  QWidget* makeElement(const CaseScope& scope) override;
};

}  // namespace pelora
