// Widgets over store views. One root store per window; each widget gets a
// view of the feature it shows.
//
//   class GrainPanel : public QWidget {
//     WidgetBindings bindings_;   // a member: bindings end with the panel
//     ...
//     bindings_.sliderValue(amountSlider, view, [](const State& s) { return toTicks(s.amount); },
//                           [](int ticks) { return Action{currentValueChanged{fromTicks(ticks)}}; });
//   };
//
// The store writes widgets only when the projected value changed and the
// widget shows something else, with the widget's signals blocked; actions
// come only from signals of user interaction (actionTriggered, clicked,
// triggered, activated, textEdited). Programmatic changes therefore never
// echo back as actions. Everything here runs on the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>

#include "FeatureStore/Store.h"

namespace pelora {

// What an entry does besides its action. Qt menus draw no destructive
// style, so the role is kept on the built QAction as its "entryRole"
// property ("destructive", "cancel"), for whoever styles or checks it.
enum class MenuItemRole { normal, destructive, cancel };

// One entry of a menu built from state: an action, a separator, or a
// submenu titled `title` holding `submenu`.
template <class A>
struct MenuItem {
  std::string title;
  std::optional<A> action;  // sent when chosen
  bool enabled = true;
  std::optional<bool> checked;  // a check mark, when present
  bool isSeparator = false;
  MenuItemRole role = MenuItemRole::normal;
  QKeySequence shortcut;  // shown beside the title; empty for none
  std::optional<std::vector<MenuItem>> submenu;  // present for a submenu

  static MenuItem separator() {
    MenuItem item;
    item.isSeparator = true;
    return item;
  }
  static MenuItem menu(std::string title, std::vector<MenuItem> items, bool enabled = true) {
    MenuItem item;
    item.title = std::move(title);
    item.enabled = enabled;
    item.submenu = std::move(items);
    return item;
  }
  bool operator==(const MenuItem&) const = default;
};

// `text` as a menu entry shows it: Qt reads "&" as the mark of a keyboard
// mnemonic, so a name such as "Tom & Ann" would lose its ampersand and
// underline a letter instead.
inline QString menuEntryText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
inline QString menuEntryText(const std::string& text) { return menuEntryText(QString::fromStdString(text)); }

// `items` with every action passed through `lift`, so that a child
// feature's menu can be shown over its parent's store.
template <class B, class A, class Lift>
std::vector<MenuItem<B>> liftMenuItems(const std::vector<MenuItem<A>>& items, const Lift& lift) {
  std::vector<MenuItem<B>> lifted;
  lifted.reserve(items.size());
  for (const auto& item : items) {
    MenuItem<B> out;
    out.title = item.title;
    if (item.action) out.action = lift(*item.action);
    out.enabled = item.enabled;
    out.checked = item.checked;
    out.isSeparator = item.isSeparator;
    out.role = item.role;
    out.shortcut = item.shortcut;
    if (item.submenu) out.submenu = liftMenuItems<B>(*item.submenu, lift);
    lifted.push_back(std::move(out));
  }
  return lifted;
}

// Fills `menu` with `items`, each chosen entry calling `send` with its
// action. Submenus become child menus of `menu`, owned by it.
template <class A, class Send>
void fillMenu(QMenu* menu, const std::vector<MenuItem<A>>& items, const Send& send) {
  for (const auto& item : items) {
    if (item.isSeparator) {
      menu->addSeparator();
      continue;
    }
    QAction* entry = nullptr;
    if (item.submenu) {
      QMenu* child = menu->addMenu(menuEntryText(item.title));
      fillMenu(child, *item.submenu, send);
      entry = child->menuAction();
    } else {
      entry = menu->addAction(menuEntryText(item.title));
      if (item.action)
        QObject::connect(entry, &QAction::triggered, menu, [send, a = *item.action, entry, checked = item.checked] {
          // A mark shows the state: Qt's own flip on choosing is undone, and
          // a change of the state rebuilds the entries with the new marks.
          // (Before sending: a rebuild may delete the entry.)
          if (checked) entry->setChecked(*checked);
          send(a);
        });
    }
    entry->setEnabled(item.enabled);
    if (item.checked) {
      entry->setCheckable(true);
      entry->setChecked(*item.checked);
    }
    if (!item.shortcut.isEmpty()) {
      // Shown only: the window's commands own the key, not the menu entry.
      entry->setShortcut(item.shortcut);
      entry->setShortcutContext(Qt::WidgetShortcut);
    }
    if (item.role == MenuItemRole::destructive) entry->setProperty("entryRole", QStringLiteral("destructive"));
    if (item.role == MenuItemRole::cancel) entry->setProperty("entryRole", QStringLiteral("cancel"));
  }
}

class WidgetBindings {
 public:
  WidgetBindings() = default;
  WidgetBindings(WidgetBindings&&) = default;
  WidgetBindings& operator=(WidgetBindings&&) = default;

  void add(ObservationToken token) { tokens_.push_back(std::move(token)); }
  // Ends every binding's observation (connections end with their widgets).
  void clear() { tokens_.clear(); }

  // Calls `apply(widget, value)` now and whenever `projection(state)`
  // changes, with the widget's signals blocked, while the widget lives.
  template <class S, class A, class W, class Projection, class Apply>
  void observe(const StoreView<S, A>& view, W* widget, Projection projection, Apply apply) {
    QPointer<W> guard(widget);
    using V = std::decay_t<std::invoke_result_t<const Projection&, const S&>>;
    add(view.observe(std::move(projection), [guard, apply = std::move(apply)](const V& value) {
      if (!guard) return;
      QSignalBlocker blocker(guard.data());
      apply(guard.data(), value);
    }));
  }

  // A slider's position; user moves send `makeAction(position)`.
  template <class S, class A, class Projection, class MakeAction>
  void sliderValue(QAbstractSlider* slider, const StoreView<S, A>& view, Projection projection,
                   MakeAction makeAction) {
    observe(view, slider, std::move(projection), [](QAbstractSlider* s, int value) {
      if (s->value() != value) s->setValue(value);
    });
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider,
                     [slider, view, makeAction = std::move(makeAction)](int) {
                       view.send(makeAction(slider->sliderPosition()));
                     });
  }

  // A check box or toggle button; clicks send `makeAction(checked)`.
  template <class S, class A, class Projection, class MakeAction>
  void checked(QAbstractButton* button, const StoreView<S, A>& view, Projection projection, MakeAction makeAction) {
    observe(view, button, std::move(projection), [](QAbstractButton* b, bool value) {
      if (b->isChecked() != value) b->setChecked(value);
    });
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [view, makeAction = std::move(makeAction)](bool isChecked) { view.send(makeAction(isChecked)); });
  }

  // A checkable menu or toolbar action; triggering sends `makeAction(checked)`.
  template <class S, class A, class Projection, class MakeAction>
  void checked(QAction* qaction, const StoreView<S, A>& view, Projection projection, MakeAction makeAction) {
    qaction->setCheckable(true);
    observe(view, qaction, std::move(projection), [](QAction* a, bool value) {
      if (a->isChecked() != value) a->setChecked(value);
    });
    QObject::connect(qaction, &QAction::triggered, qaction,
                     [view, makeAction = std::move(makeAction)](bool isChecked) { view.send(makeAction(isChecked)); });
  }

  // A push button that sends `action` when clicked.
  template <class S, class A>
  void clicked(QAbstractButton* button, const StoreView<S, A>& view, A action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [view, action = std::move(action)] { view.send(action); });
  }
  // A menu or toolbar action that sends `action` when triggered.
  template <class S, class A>
  void triggered(QAction* qaction, const StoreView<S, A>& view, A action) {
    QObject::connect(qaction, &QAction::triggered, qaction, [view, action = std::move(action)] { view.send(action); });
  }

  // Enables a widget or an action while `projection(state)` is true.
  template <class S, class A, class Projection>
  void enabled(QWidget* widget, const StoreView<S, A>& view, Projection projection) {
    observe(view, widget, std::move(projection), [](QWidget* w, bool value) {
      if (w->isEnabled() != value) w->setEnabled(value);
    });
  }
  template <class S, class A, class Projection>
  void enabled(QAction* qaction, const StoreView<S, A>& view, Projection projection) {
    observe(view, qaction, std::move(projection), [](QAction* a, bool value) {
      if (a->isEnabled() != value) a->setEnabled(value);
    });
  }

  // A line edit's text; typing sends `makeAction(text)`.
  template <class S, class A, class Projection, class MakeAction>
  void text(QLineEdit* edit, const StoreView<S, A>& view, Projection projection, MakeAction makeAction) {
    observe(view, edit, std::move(projection), [](QLineEdit* e, const std::string& value) {
      QString text = QString::fromStdString(value);
      if (e->text() != text) e->setText(text);
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [view, makeAction = std::move(makeAction)](const QString& text) {
      view.send(makeAction(text.toStdString()));
    });
  }

  // A combo box's chosen row; choosing sends `makeAction(index)`.
  template <class S, class A, class Projection, class MakeAction>
  void currentIndex(QComboBox* box, const StoreView<S, A>& view, Projection projection, MakeAction makeAction) {
    observe(view, box, std::move(projection), [](QComboBox* b, int value) {
      if (b->currentIndex() != value) b->setCurrentIndex(value);
    });
    QObject::connect(box, qOverload<int>(&QComboBox::activated), box,
                     [view, makeAction = std::move(makeAction)](int index) { view.send(makeAction(index)); });
  }

  // A menu whose entries, submenus included, follow
  // `projection(state) -> std::vector<MenuItem<A>>`; it is rebuilt whole on
  // every change of the items.
  template <class S, class A, class Projection>
  void menu(QMenu* qmenu, const StoreView<S, A>& view, Projection projection) {
    observe(view, qmenu, std::move(projection), [view](QMenu* m, const std::vector<MenuItem<A>>& items) {
      // Child menus go with the entries: clear() keeps menus it did not create.
      for (QMenu* child : m->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
      m->clear();
      fillMenu(m, items, [view](const A& action) { view.send(action); });
    });
  }

 private:
  std::vector<ObservationToken> tokens_;
};

}  // namespace pelora
