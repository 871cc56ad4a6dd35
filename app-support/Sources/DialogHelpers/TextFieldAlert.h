// The one-line text prompt: a window-modal dialog on the asking widget's
// window with a question, an optional explanation, a text field prefilled
// with a proposal (part of it selected), a confirm button (the default, so
// Return confirms) and "Cancel" (Escape cancels).
//
// A feature asks by setting an optional item in its state; the binding shows
// the prompt for that item, hands the entered text to `onConfirm`, and sends
// the action that clears the item when the prompt closes:
//
//   textFieldAlert<Project>(panel, store.view(),
//       [](const State& s) { return s.renaming; }, Action{renameDismissed{}},
//       {.title = [](const Project&) { return "Rename Project"; },
//        .confirmTitle = [](const Project&) { return "Rename"; },
//        .initialText = [](const Project& p) { return p.name; },
//        .onConfirm = [&](const Project& p, const std::string& name) { ... }});
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QPointer>
#include <QWidget>

#include "DialogHelpers/DialogPresenter.h"
#include "FeatureStore/Store.h"

class QDialog;

namespace pelora {

// A range of a text in UTF-16 code units (as QString counts).
struct TextSelection {
  int location = 0;
  int length = 0;
  bool operator==(const TextSelection&) const = default;
};

struct TextFieldAlertRequest {
  std::string title;                   // the bold question
  std::optional<std::string> message;  // the explanation below it
  std::string confirmTitle;
  std::string initialText;
  // Selected at start; absent selects the whole text, a length of 0 puts the
  // caret there.
  std::optional<TextSelection> selection;
};

// Shows the prompt on `window` and calls `completion` once, on the main
// thread, with the entered text trimmed of white space and line breaks at
// both ends, or with nothing when the user cancelled or left it empty (or
// the window went away first). Answers the dialog, which deletes itself
// when closed.
QDialog* presentTextFieldAlert(const TextFieldAlertRequest& request, QWidget* window,
                               std::function<void(std::optional<std::string>)> completion);

// How the prompt for one item reads and what confirming does.
template <class Item>
struct TextFieldAlert {
  std::function<std::string(const Item&)> title;
  std::optional<std::string> message;
  // The explanation for one item, in place of `message` when it answers one.
  std::function<std::optional<std::string>(const Item&)> messageFor;
  std::function<std::string(const Item&)> confirmTitle;
  std::function<std::string(const Item&)> initialText;
  std::function<std::optional<TextSelection>(const std::string&)> selection = [](const std::string&) {
    return std::optional<TextSelection>();
  };
  std::function<void(const Item&, const std::string&)> onConfirm;
};


// Binds the prompt to `widget`: each later change of `item(state)` to an
// item shows the prompt for it (an item present when binding shows nothing);
// when the prompt closes, `onConfirm` runs if text was entered, then
// `clear` is sent.
template <class Item, class S, class A, class Projection>
void textFieldAlert(QWidget* widget, StoreView<S, A> view, Projection item, A clear, TextFieldAlert<Item> alert) {
  auto* presenter = new detail::DialogPresenter(widget);
  auto first = std::make_shared<bool>(true);
  auto shared = std::make_shared<const TextFieldAlert<Item>>(std::move(alert));
  QPointer<QWidget> guard(widget);
  presenter->keep(view.observe(std::move(item), [=](const std::optional<Item>& current) {
    if (std::exchange(*first, false)) return;
    if (!current) {
      presenter->withdraw();
      return;
    }
    presenter->request([=, requested = *current] {
      if (!guard) return;
      TextFieldAlertRequest request;
      request.initialText = shared->initialText(requested);
      request.title = shared->title(requested);
      request.message = shared->message;
      if (shared->messageFor) {
        if (auto message = shared->messageFor(requested)) request.message = std::move(message);
      }
      request.confirmTitle = shared->confirmTitle(requested);
      request.selection = shared->selection(request.initialText);
      presentTextFieldAlert(request, guard->window(), [=](std::optional<std::string> text) {
        if (text && shared->onConfirm) shared->onConfirm(requested, *text);
        view.send(clear);
      });
    });
  }));
}

}  // namespace pelora
