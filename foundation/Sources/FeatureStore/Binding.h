// Binding actions: a view writing one field of its feature's state.
//
//   struct binding { BindingAction<State> action; ... };   // an action case
//   BindingAction<State>::set(&State::isOn, true)
//   BindingAction<State>::set(&State::options, &Options::radius, 2.0)   // nested
//   BindingAction<State>::set(State::togglesBinding(), toggles)          // a setter
//
// Two binding actions are equal when they set the same field (the same
// member path or lens key) to equal values. The bindings reducer applies
// them before anything else of the feature runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "FeatureStore/AnyID.h"
#include "Dumping/Dump.h"

namespace pelora {

// A writable property of a state that is no stored member (a list computed
// from a shared value, say): `key` identifies it in equality, `assign` writes
// it, as the state's own setter does.
template <class S, class V>
struct BindingSetter {
  AnyID key;
  std::function<void(S&, const V&)> assign;
};

namespace detail {

// A chain of member pointers from S down to one value, as an id.
template <class... Ms>
struct MemberChain {
  std::tuple<Ms...> members;
  bool operator==(const MemberChain&) const = default;
};

template <class V, class Root, class First, class... Rest>
V& followMembers(Root& root, First first, Rest... rest) {
  if constexpr (sizeof...(Rest) == 0)
    return root.*first;
  else
    return followMembers<V>(root.*first, rest...);
}

template <class M>
struct MemberPointerTraits;
template <class C, class T>
struct MemberPointerTraits<T C::*> {
  using Class = C;
  using Member = T;
};

}  // namespace detail

template <class... Ms>
struct Dumper<detail::MemberChain<Ms...>> {
  static void dump(std::string& out, const detail::MemberChain<Ms...>& chain) {
    bool first = true;
    std::apply(
        [&](const auto&... members) {
          [[maybe_unused]] auto one = [&](const auto& m) {
            if (!first) out += '.';
            first = false;
            auto key = fieldKey(m);
            out += key.empty() ? std::string("<field>") : std::string(key);
          };
          (one(members), ...);
        },
        chain.members);
  }
};

template <class S>
class BindingAction {
 public:
  // Sets one member, or a member of a member (up to three levels), to `value`.
  template <class V>
  static BindingAction set(V S::*member, std::type_identity_t<V> value) {
    return BindingAction(std::make_shared<const Model<V>>(
        AnyID(detail::MemberChain<V S::*>{{member}}), [member](S& s, const V& v) { s.*member = v; },
        std::move(value)));
  }
  template <class M1, class V>
  static BindingAction set(M1 S::*outer, V M1::*inner, std::type_identity_t<V> value) {
    return BindingAction(std::make_shared<const Model<V>>(
        AnyID(detail::MemberChain<M1 S::*, V M1::*>{{outer, inner}}),
        [outer, inner](S& s, const V& v) { (s.*outer).*inner = v; }, std::move(value)));
  }
  template <class M1, class M2, class V>
  static BindingAction set(M1 S::*outer, M2 M1::*middle, V M2::*inner, std::type_identity_t<V> value) {
    return BindingAction(std::make_shared<const Model<V>>(
        AnyID(detail::MemberChain<M1 S::*, M2 M1::*, V M2::*>{{outer, middle, inner}}),
        [outer, middle, inner](S& s, const V& v) { ((s.*outer).*middle).*inner = v; }, std::move(value)));
  }
  template <class V>
  static BindingAction set(const BindingSetter<S, V>& setter, std::type_identity_t<V> value) {
    return BindingAction(std::make_shared<const Model<V>>(setter.key, setter.assign, std::move(value)));
  }

  void apply(S& state) const { impl_->apply(state); }
  const AnyID& field() const { return impl_->field; }
  // The value when it is a V.
  template <class V>
  const V* value() const {
    auto* model = dynamic_cast<const Model<V>*>(impl_.get());
    return model ? &model->value : nullptr;
  }

  friend bool operator==(const BindingAction& a, const BindingAction& b) {
    return a.impl_->field == b.impl_->field && a.impl_->equalValue(*b.impl_);
  }

  std::string description() const { return impl_->field.description() + " = " + impl_->describeValue(); }

 private:
  struct Base {
    explicit Base(AnyID f) : field(std::move(f)) {}
    virtual ~Base() = default;
    virtual void apply(S& state) const = 0;
    virtual bool equalValue(const Base& other) const = 0;
    virtual std::string describeValue() const = 0;
    AnyID field;
  };
  template <class V>
  struct Model final : Base {
    Model(AnyID f, std::function<void(S&, const V&)> a, V v)
        : Base(std::move(f)), assign(std::move(a)), value(std::move(v)) {}
    void apply(S& state) const override { assign(state, value); }
    bool equalValue(const Base& other) const override {
      auto* o = dynamic_cast<const Model*>(&other);
      if (!o) return false;
      if constexpr (std::equality_comparable<V>)
        return value == o->value;
      else
        return dumpValue(value) == dumpValue(o->value);
    }
    std::string describeValue() const override { return dumpValue(value); }
    std::function<void(S&, const V&)> assign;
    V value;
  };

  explicit BindingAction(std::shared_ptr<const Base> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Base> impl_;
};

template <class S>
struct Dumper<BindingAction<S>> {
  static void dump(std::string& out, const BindingAction<S>& action) { out += action.description(); }
};

}  // namespace pelora
