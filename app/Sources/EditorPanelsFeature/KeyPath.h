// The path from a control's value down to the one member a control row
// edits, as a value: one or more member pointers, followed for reading and
// writing. Two paths are equal when they follow the same members; a path
// dumps as "\Root.member.member" in test diffs.
//
//   auto amount = keyPath(&Denoise::BlurRadius::amount);              // KeyPath<BlurRadius, double>
//   auto nested = keyPath(&WhiteBalance::temperature, &Temperature::amount);
//   double x = amount.get(control.value);
//   amount.set(control.value, 0.4);
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "FeatureStore/AnyID.h"
#include "FeatureStore/Binding.h"

namespace pelora {

namespace detail {
// What a key path follows, behind one interface for every root and value
// type: every path's pointer to it is then one type, which a unit holding
// many controls instantiates once instead of once per path type.
struct KeyPathAccess {
  virtual ~KeyPathAccess() = default;
  virtual void* access(void* root) const = 0;
  virtual const void* access(const void* root) const = 0;
};
}  // namespace detail

template <class Root, class Value>
class KeyPath {
 public:
  // The chain must link: each member belongs to the type the one before
  // leads to, the first to Root, and the last leads to Value.
  template <class First, class... Rest>
  explicit KeyPath(First first, Rest... rest)
      : impl_(std::make_shared<const Model<First, Rest...>>(first, rest...)),
        id_(detail::MemberChain<First, Rest...>{{first, rest...}}) {
    static_assert(std::is_same_v<typename detail::MemberPointerTraits<First>::Class, Root>,
                  "the first member must belong to the path's root type");
  }

  const Value& get(const Root& root) const { return *static_cast<const Value*>(impl_->access(&root)); }
  Value& access(Root& root) const { return *static_cast<Value*>(impl_->access(&root)); }
  void set(Root& root, Value value) const { access(root) = std::move(value); }

  // The member chain, as an id ("amount", "temperature.amount").
  const AnyID& id() const { return id_; }
  std::string description() const { return "\\" + shortTypeName(typeid(Root)) + "." + id_.description(); }

  friend bool operator==(const KeyPath& a, const KeyPath& b) { return a.id_ == b.id_; }

 private:
  template <class... Ms>
  struct Model final : detail::KeyPathAccess {
    explicit Model(Ms... ms) : members(ms...) {}
    void* access(void* root) const override {
      Root& r = *static_cast<Root*>(root);
      return &std::apply([&](auto... ms) -> Value& { return detail::followMembers<Value>(r, ms...); }, members);
    }
    const void* access(const void* root) const override {
      const Root& r = *static_cast<const Root*>(root);
      return &std::apply([&](auto... ms) -> const Value& { return detail::followMembers<const Value>(r, ms...); },
                         members);
    }
    std::tuple<Ms...> members;
  };

  std::shared_ptr<const detail::KeyPathAccess> impl_;
  AnyID id_;
};

namespace detail {
template <class M, class... Ms>
struct LastMemberOf : LastMemberOf<Ms...> {};
template <class M>
struct LastMemberOf<M> {
  using Type = typename MemberPointerTraits<M>::Member;
};
}  // namespace detail

// A key path from the class of the first member to the type of the last.
template <class First, class... Rest>
auto keyPath(First first, Rest... rest) {
  using Root = typename detail::MemberPointerTraits<First>::Class;
  using Value = typename detail::LastMemberOf<First, Rest...>::Type;
  return KeyPath<Root, Value>(first, rest...);
}

template <class Root, class Value>
struct Dumper<KeyPath<Root, Value>> {
  static void dump(std::string& out, const KeyPath<Root, Value>& path) { out += path.description(); }
};

}  // namespace pelora
