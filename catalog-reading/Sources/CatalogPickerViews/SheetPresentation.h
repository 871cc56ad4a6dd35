// Presenting a child feature in a sheet (a window-modal dialog) from a
// host's store, the way the catalog picker and the source list are shown.
//
// A `PresentedStore` is what the host holds: an optional store of the child,
// which it observes, reads and can make absent. `presented` makes one from a
// presentation of the host's state, `presentedCase` from one case of a
// presented enumeration. A `SheetPresenter` shows a sheet while the store is
// present, closes it when the store goes (or is replaced), makes the store
// absent when the user closes the sheet, and calls its dismissal callback
// once a sheet it showed has closed, by whatever means.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/PresentationHost.h"

namespace pelora {

template <class CS, class CA>
struct PresentedStore {
  using Child = StoreView<CS, CA>;
  // Calls `changed(identity)` now and after each change of what is held;
  // identity 0 while nothing is. A new child has a new identity.
  std::function<ObservationToken(std::function<void(std::uint64_t)>)> observe;
  // The child's store while it is held.
  std::function<std::optional<Child>()> get;
  // Makes the store absent, but only while it still holds `identity`.
  std::function<void(std::uint64_t identity)> dismiss;
};

// The child presented in `state` of the host's store.
template <class S, class A, class CS, class Case, class CA>
PresentedStore<CS, CA> presented(StoreView<S, A> parent, Presentation<CS> S::*state,
                                 PresentationAction<CA> Case::*action) {
  PresentedStore<CS, CA> store;
  store.observe = [parent, state](std::function<void(std::uint64_t)> changed) {
    return parent.observe([state](const S& s) { return (s.*state).identity(); },
                          [changed = std::move(changed)](std::uint64_t identity) { changed(identity); });
  };
  store.get = [parent, state, action] { return parent.scopePresented(state, action); };
  store.dismiss = [parent, state, action](std::uint64_t identity) {
    parent.dismissIfPresenting(state, action, identity);
  };
  return store;
}

// The case `CS` of the enumeration presented in `state`: held while the
// presentation holds that case. Its dismissal dismisses the presentation.
template <class CS, class S, class A, class DS, class Case, class DA, class CCase, class CA>
PresentedStore<CS, CA> presentedCase(StoreView<S, A> parent, Presentation<DS> S::*state,
                                     PresentationAction<DA> Case::*action, CA CCase::*caseAction) {
  PresentedStore<CS, CA> store;
  store.observe = [parent, state](std::function<void(std::uint64_t)> changed) {
    return parent.observe(
        [state](const S& s) -> std::uint64_t {
          const auto& presentation = s.*state;
          return presentation && std::holds_alternative<CS>(*presentation) ? presentation.identity() : 0;
        },
        [changed = std::move(changed)](std::uint64_t identity) { changed(identity); });
  };
  store.get = [parent, state, action, caseAction]() -> std::optional<StoreView<CS, CA>> {
    auto presented = parent.scopePresented(state, action);
    if (!presented) return std::nullopt;
    return presented->template scopeCase<CS>(caseAction);
  };
  store.dismiss = [parent, state, action](std::uint64_t identity) {
    parent.dismissIfPresenting(state, action, identity);
  };
  return store;
}

// Shows `make(child, parentWindow)` window-modally over the host's window
// while `store` holds a child.
template <class CS, class CA>
class SheetPresenter final : public QObject {
 public:
  using Make = std::function<QDialog*(StoreView<CS, CA> child, QWidget* parentWindow)>;

  // Owned by `host`. `onDismiss` runs after a shown sheet has closed, from
  // the event loop (never inside the store's update that closed it); not
  // when the presenter goes first.
  SheetPresenter(QWidget* host, PresentedStore<CS, CA> store, Make make, std::function<void()> onDismiss = {})
      : QObject(host), host_(host), store_(std::move(store)), make_(std::move(make)), onDismiss_(std::move(onDismiss)) {
    token_ = store_.observe([this](std::uint64_t identity) { show(identity); });
  }
  ~SheetPresenter() override {
    *alive_ = false;
    token_.cancel();
    remove(/*notify=*/false);
  }

  // The sheet on screen, if any.
  QDialog* sheet() const { return sheet_.data(); }

 private:
  void show(std::uint64_t identity) {
    if (identity == identity_ && sheet_) return;
    remove(/*notify=*/true);
    identity_ = identity;
    if (identity == 0) return;
    auto child = store_.get();
    if (!child) return;
    QDialog* dialog = make_(std::move(*child), host_->window());
    if (!dialog) return;
    dialog->setWindowModality(Qt::WindowModal);
    sheet_ = dialog;
    auto alive = alive_;
    detail::watchUserClose(dialog, [this, alive, identity] {
      if (!*alive || removing_) return;
      store_.dismiss(identity);
    });
    dialog->show();
  }

  void remove(bool notify) {
    QDialog* dialog = sheet_.data();
    sheet_.clear();
    if (!dialog) return;
    removing_ = true;
    dialog->close();
    removing_ = false;
    dialog->deleteLater();
    if (notify && onDismiss_) QTimer::singleShot(0, this, [callback = onDismiss_] { callback(); });
  }

  QWidget* host_;
  PresentedStore<CS, CA> store_;
  Make make_;
  std::function<void()> onDismiss_;
  ObservationToken token_;
  QPointer<QDialog> sheet_;
  std::uint64_t identity_ = 0;
  bool removing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelora
