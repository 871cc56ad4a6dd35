// The hosted editor's header switch: on while its whole chain is on;
// switching it writes the editor's own flag.
#pragma once

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelHostView.h"

namespace pelora {

class EditorEnabledToggle final : public EditorPanelHostView {
 public:
  // Over a host's store (`EditorPanelFeature<ID>`, any ID).
  template <class S, class A>
  explicit EditorEnabledToggle(const StoreView<S, A>& store, QWidget* parent = nullptr) : EditorPanelHostView(parent) {
    attach(scopeToDetail(store));
  }

 private:
  QWidget* makeElement(const CaseScope& scope) override;
};

}  // namespace pelora
