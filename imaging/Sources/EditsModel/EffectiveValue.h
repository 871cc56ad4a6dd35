// A value handed to renderers with the switch states that govern it: its own
// (`isBaseEnabled`) and that of every level above it (`isParentEnabled`).
// Renderers walk down the edit tree with the member views, so that whatever
// is switched off, or lies under a switched-off level, reaches them as its
// default while the stored value stays in the document:
//
//   EffectiveValue edits(document);                        // isBaseEnabled = document.isEnabled
//   auto grade = edits.branch(&Edits::baseGrade)           // a control: its own switch
//                     .part(&Control<BaseGrade>::value);   // a record inside it
//   double contrast = grade.controlValue(&BaseGrade::contrast).amount;
//
// A selector is a data-member pointer or any callable from `const Base&` to
// a member reference.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

// Views an effective value offers for one kind of base beyond the member
// views below (the effective nodes of a look graph, for example).
// Specialise for the base type, beside it: the views reach the effective
// value as `static_cast<const Self&>(*this)`.
template <class Self, class Base>
struct EffectiveValueViews {};

template <class Base>
struct EffectiveValue : EffectiveValueViews<EffectiveValue<Base>, Base> {
  Base base{};
  bool isBaseEnabled = true;
  bool isParentEnabled = true;

  EffectiveValue() = default;
  EffectiveValue(Base base, bool isBaseEnabled, bool isParentEnabled)
      : base(std::move(base)), isBaseEnabled(isBaseEnabled), isParentEnabled(isParentEnabled) {}
  // From a switchable value: its own switch, every level above in effect.
  explicit EffectiveValue(Base value)
    requires Branchable<Base>
      : isBaseEnabled(value.isEnabled), isParentEnabled(true) {
    base = std::move(value);
  }
  // From a switchable value under a parent whose state is given.
  EffectiveValue(Base value, bool parentEnabled)
    requires Branchable<Base>
      : isBaseEnabled(value.isEnabled), isParentEnabled(parentEnabled) {
    base = std::move(value);
  }

  // In effect: its own switch and every level above are on.
  bool isEnabled() const { return isBaseEnabled && isParentEnabled; }

  static const EffectiveValue& defaultValue()
    requires Defaultable<Base>
  {
    static const EffectiveValue kDefault(Base::defaultValue(), true, true);
    return kDefault;
  }

  // The base type's default after `change`, both switches on.
  template <class Change>
    requires Defaultable<Base>
  static EffectiveValue fromDefault(Change&& change) {
    Base value = Base::defaultValue();
    std::forward<Change>(change)(value);
    return EffectiveValue(std::move(value), true, true);
  }

  template <class Selector>
  using MemberOf = std::remove_cvref_t<std::invoke_result_t<Selector, const Base&>>;

  // For a control: its value when this value is in effect and the control is
  // on, otherwise the control's default.
  template <class Selector>
    requires Controllable<MemberOf<Selector>>
  typename MemberOf<Selector>::Value controlValue(Selector&& selector) const {
    const auto& member = std::invoke(std::forward<Selector>(selector), base);
    if (isEnabled() && member.isEnabled) return controlledValue(member);
    return member.controlDefault();
  }

  // For a member with a switch of its own: that switch becomes the member's
  // `isBaseEnabled`, this value's state its `isParentEnabled`.
  template <class Selector>
    requires Branchable<MemberOf<Selector>>
  EffectiveValue<MemberOf<Selector>> branch(Selector&& selector) const {
    const auto& member = std::invoke(std::forward<Selector>(selector), base);
    return EffectiveValue<MemberOf<Selector>>(member, member.isEnabled, isEnabled());
  }

  // For a member without a switch of its own: in effect exactly when this
  // value is.
  template <class Selector>
  EffectiveValue<MemberOf<Selector>> part(Selector&& selector) const {
    return EffectiveValue<MemberOf<Selector>>(std::invoke(std::forward<Selector>(selector), base), isBaseEnabled,
                                              isEnabled());
  }

  // The member when this value is in effect, otherwise the member type's default.
  template <class Selector>
    requires Defaultable<MemberOf<Selector>>
  MemberOf<Selector> valueOrDefault(Selector&& selector) const {
    if (isEnabled()) return std::invoke(std::forward<Selector>(selector), base);
    return MemberOf<Selector>::defaultValue();
  }

  // The member when this value is in effect, otherwise the same member of the
  // base type's default.
  template <class Selector>
    requires Defaultable<Base>
  MemberOf<Selector> memberOrBaseDefault(Selector&& selector) const {
    if (isEnabled()) return std::invoke(std::forward<Selector>(selector), base);
    return std::invoke(std::forward<Selector>(selector), Base::defaultValue());
  }

  friend bool operator==(const EffectiveValue& a, const EffectiveValue& b) {
    return a.base == b.base && a.isBaseEnabled == b.isBaseEnabled && a.isParentEnabled == b.isParentEnabled;
  }

  static constexpr auto codingFields() {
    return std::make_tuple(field("base", &EffectiveValue::base), field("isBaseEnabled", &EffectiveValue::isBaseEnabled),
                           field("isParentEnabled", &EffectiveValue::isParentEnabled));
  }
};

}  // namespace pelora
