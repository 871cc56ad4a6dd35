// The hosted editor's audition on a header title: with Alt held, pressing
// the title writes the editor's default and the release the value from
// before. The title is borrowed: it moves to each new editor's modifier
// when the host comes to hold another editor.
#pragma once

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelHostView.h"

namespace pelora {

class EditorAuditioningLabelViewModifier final : public EditorPanelHostView {
 public:
  // Over a host's store (`EditorPanelFeature<ID>`, any ID) and the title.
  template <class S, class A>
  EditorAuditioningLabelViewModifier(const StoreView<S, A>& store, QWidget* label, QWidget* parent = nullptr)
      : EditorPanelHostView(parent), label_(label) {
    attach(scopeToDetail(store));
  }
  QWidget* label() const { return label_; }

 private:
  QWidget* makeElement(const CaseScope& scope) override;
  void willRemove(QWidget* old) override;

  QWidget* label_;
};

}  // namespace pelora
