// The hosted editor's reset button, enabled while the editor differs from
// its default.
#pragma once

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelHostView.h"

namespace pelora {

class EditorResetButton final : public EditorPanelHostView {
 public:
  // Over a host's store (`EditorPanelFeature<ID>`, any ID).
  template <class S, class A>
  explicit EditorResetButton(const StoreView<S, A>& store, QWidget* parent = nullptr) : EditorPanelHostView(parent) {
    attach(scopeToDetail(store));
  }

 private:
  QWidget* makeElement(const CaseScope& scope) override;
};

}  // namespace pelora
