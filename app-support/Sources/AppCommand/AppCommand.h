// Commands as small values: each feature declares the commands of its menus
// as records that know their title, shortcut, whether they can run, and how to
// run. Values are rebuilt whenever they are evaluated and hold no state of
// their own. Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>

#include "AppCommand/AppShortcut.h"

namespace pelora {

// The answer of a key handler: the key was used, or it goes on to others.
enum class KeyPressResult { handled, ignored };

class AppCommand {
 public:
  virtual ~AppCommand() = default;
  // The menu title, shown verbatim.
  virtual QString title() const = 0;
  virtual AppShortcut shortcut() const = 0;
  virtual bool isEnabled() const = 0;
  virtual void perform() = 0;

  // Performs the command when it is enabled: handled; else ignored, doing
  // nothing.
  KeyPressResult performIfEnabled() {
    if (!isEnabled()) return KeyPressResult::ignored;
    perform();
    return KeyPressResult::handled;
  }

  // The key code of the key left of "1": PC keyboards put TLDE there on
  // ISO and ANSI layouts alike.
  static constexpr std::uint16_t keyCodeLeftOfOne = 50;
};

// A command whose title and shortcut its creator gives, over a base that
// holds the command's store (constructed from that store alone).
template <class Base>
class TitledCommand : public Base {
 public:
  template <class Store>
  TitledCommand(Store store, QString title, AppShortcut shortcut)
      : Base(std::move(store)), title_(std::move(title)), shortcut_(std::move(shortcut)) {}
  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return shortcut_; }

 private:
  QString title_;
  AppShortcut shortcut_;
};

// An on/off command; `perform()` flips it.
class AppCommandToggle : public AppCommand {
 public:
  virtual bool isOn() const = 0;
};

}  // namespace pelora
