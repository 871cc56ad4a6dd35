// Shows a navigation stack of a store: the root page while the stack is
// empty, else the page of its top element, built by `makePage` over a view
// of that element alone, with a back control above it that pops the
// element. A new top element gets a new page; the root page is kept.
//
//   auto* host = new NavigationStackHost(view, &State::path, &path::action, listPage,
//                                        [](auto element) { return new EditorPage(element); });
#pragma once

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "FeatureStore/StackState.h"
#include "FeatureStore/Store.h"

namespace pelora {

namespace detail {

// The bar above a pushed page and its back button.
QWidget* makeStackBackBar(QWidget* parent, QToolButton** back);

}  // namespace detail

template <class S, class A, class ES, class Case, class EA>
class NavigationStackHost final : public QWidget {
 public:
  using ElementView = StoreView<ES, EA>;
  using MakePage = std::function<QWidget*(ElementView element)>;

  NavigationStackHost(StoreView<S, A> parent, StackState<ES> S::*state, StackAction<ES, EA> Case::*action,
                      QWidget* rootPage, MakePage makePage, QWidget* parentWidget = nullptr)
      : QWidget(parentWidget), stack_(parent.scope(state, action)), makePage_(std::move(makePage)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = detail::makeStackBackBar(this, &back_);
    layout->addWidget(bar_);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_, 1);
    rootPage->setParent(pages_);
    pages_->addWidget(rootPage);
    root_ = rootPage;
    QObject::connect(back_, &QToolButton::clicked, this, [this] {
      const StackState<ES>* current = stack_.currentState();
      if (!current) return;
      if (auto top = current->topID()) stack_.send(StackAction<ES, EA>::popping(*top));
    });
    token_ = stack_.observe([](const StackState<ES>& s) { return s.topID(); },
                            [this](const std::optional<StackElementID>& top) { showTop(top); });
  }
  ~NavigationStackHost() override { token_.cancel(); }

  QWidget* rootPage() const { return root_; }
  // The page of the top element, or the root page.
  QWidget* currentPage() const { return page_ ? page_ : root_; }
  QToolButton* backButton() const { return back_; }

 private:
  void showTop(const std::optional<StackElementID>& top) {
    if (page_) {
      pages_->removeWidget(page_);
      page_->deleteLater();
      page_ = nullptr;
    }
    bar_->setVisible(top.has_value());
    if (!top) {
      pages_->setCurrentWidget(root_);
      return;
    }
    auto element = stack_.scopeElement(&StackState<ES>::elements, &StackAction<ES, EA>::element::action, *top);
    if (!element) return;
    QWidget* page = makePage_(element->scope(&StackElement<ES>::state, &StackElementAction<EA>::action));
    if (!page) {
      pages_->setCurrentWidget(root_);
      return;
    }
    page_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
  }

  StoreView<StackState<ES>, StackAction<ES, EA>> stack_;
  MakePage makePage_;
  QWidget* bar_ = nullptr;
  QToolButton* back_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* root_ = nullptr;
  QWidget* page_ = nullptr;
  ObservationToken token_;
};

template <class S, class A, class ES, class Case, class EA, class F>
NavigationStackHost(StoreView<S, A>, StackState<ES> S::*, StackAction<ES, EA> Case::*, QWidget*, F, QWidget* = nullptr)
    -> NavigationStackHost<S, A, ES, Case, EA>;

}  // namespace pelora
