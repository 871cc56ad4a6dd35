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

  const Value& get(const Root& root) const { return impl_->access(root); }
  Value& access(Root& root) const { return impl_->access(root); }
  void set(Root& root, Value value) const { impl_->access(root) = std::move(value); }

  // The member chain, as an id ("amount", "temperature.amount").
  const AnyID& id() const { return id_; }
  std::string description() const { return "\\" + shortTypeName(typeid(Root)) + "." + id_.description(); }

  friend bool operator==(const KeyPath& a, const KeyPath& b) { return a.id_ == b.id_; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual Value& access(Root& root) const = 0;
    virtual const Value& access(const Root& root) const = 0;
  };
  template <class... Ms>
  struct Model final : Base {
    explicit Model(Ms... ms) : members(ms...) {}
    Value& access(Root& root) const override {
      return std::apply([&](auto... ms) -> Value& { return detail::followMembers<Value>(root, ms...); }, members);
    }
    const Value& access(const Root& root) const override {
      return std::apply([&](auto... ms) -> const Value& { return detail::followMembers<const Value>(root, ms...); },
                        members);
    }
    std::tuple<Ms...> members;
  };

  std::shared_ptr<const Base> impl_;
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
