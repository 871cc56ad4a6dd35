// Whether an editor control is in effect: the ordered chain of the enabled
// flags above it, outermost first, its own flag last. The chain holds the
// shared flags themselves, so each evaluation sees them as they are now; a
// context never changes once built, and extending it makes a new one.
//
//   EnabledContext root = true;                            // a constant flag
//   EnabledContext tool = root.appending(inputSettings);   // a shared Branchable: its isEnabled
//   EnabledContext row = tool.appending(control);           // …and the control's own flag
//   EnabledContext effective = root.appending(effectiveValue); // a shared EffectiveValue: isEnabled()
//   if (row.isEnabled()) ...
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "EditsModel/EffectiveValue.h"
#include "EditsModel/SettingInterfaces.h"
#include "SharedState/Shared.h"

namespace pelora {

class EnabledContext {
 public:
  using Flag = SharedReader<bool>;

  // The empty chain, which is on.
  EnabledContext() = default;
  // A constant flag. Converts implicitly from a bool only: an integer or a
  // pointer turning into a context would hide a mistake.
  template <std::same_as<bool> B>
  EnabledContext(B isEnabled) : EnabledContext(constant(isEnabled)) {}  // NOLINT: implicit by design
  static EnabledContext constant(bool isEnabled);
  // Out of line, as is the constant's flag: every control holds a context,
  // and each unit that made, copied or destroyed one compiled them again.
  EnabledContext(const EnabledContext&);
  EnabledContext(EnabledContext&&) noexcept;
  EnabledContext& operator=(const EnabledContext&);
  EnabledContext& operator=(EnabledContext&&) noexcept;
  ~EnabledContext();
  // A chain of one shared flag.
  explicit EnabledContext(const Shared<bool>& flag);
  explicit EnabledContext(Flag flag);

  // This chain followed by one more flag; the receiver is unchanged.
  EnabledContext appending(const Shared<bool>& flag) const;
  EnabledContext appending(Flag flag) const;
  // The `isEnabled` of a shared control, tool or settings record.
  template <Branchable B>
  EnabledContext appending(const Shared<B>& value) const {
    return appending(value.field(&B::isEnabled).reader());
  }
  // The effective flag of a value as renderers see it: on while both its
  // own flag and its parent's are on.
  template <class Base>
  EnabledContext appending(const Shared<EffectiveValue<Base>>& value) const {
    return appending(value.map([](const EffectiveValue<Base>& v) { return v.isEnabled(); }));
  }

  // Whether every flag is on, read outermost first; the flags after the
  // first one that is off are not read. An empty chain is on.
  bool isEnabled() const;

  const std::vector<Flag>& chain() const { return chain_; }

  // By the flags' current values, position by position: contexts over
  // different flags are equal while those flags agree, never when the
  // chains differ in length.
  friend bool operator==(const EnabledContext& a, const EnabledContext& b);

 private:
  std::vector<Flag> chain_;
};

template <>
struct Dumper<EnabledContext> {
  static void dump(std::string& out, const EnabledContext& context);
};

}  // namespace pelora
