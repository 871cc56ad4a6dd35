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

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "FeatureStore/AnyID.h"
#include "FeatureStore/Binding.h"

namespace pelora {

namespace detail {
// A key path as data, the same class for every root, value and chain type,
// compiled once (KeyPath.cpp): the member pointers' bytes and three plain
// functions of the chain's type that read them back. A path held in shared
// pointers to a typed model cost every unit a model, its owner and its id
// for each path type; an editor's dozen sliders hold a dozen of them.
class KeyPathChain {
 protected:
  // The member pointers, one after the other.
  static constexpr std::size_t capacity = 4 * sizeof(std::ptrdiff_t);
  struct Steps {
    // The chain's type (a MemberChain of the member pointer types).
    const std::type_info& chain;
    // The member the chain leads to inside the root.
    void* (*follow)(void* root, const unsigned char* members);
    bool (*equal)(const unsigned char* a, const unsigned char* b);
    // "amount", "temperature.amount"; "<field>" for a member its record
    // does not list.
    std::string (*names)(const unsigned char* members);
  };

  KeyPathChain(const Steps& steps) : steps_(&steps) {}  // NOLINT: the members are stored by the path

  void* follow(void* root) const { return steps_->follow(root, members_); }
  bool sameChain(const KeyPathChain& other) const;
  // "\Root.member.member".
  std::string description(const std::type_info& root) const;

  const Steps* steps_;
  alignas(std::ptrdiff_t) unsigned char members_[capacity] = {};
};

template <class M, class... Ms>
struct LastMemberOf : LastMemberOf<Ms...> {};
template <class M>
struct LastMemberOf<M> {
  using Type = typename MemberPointerTraits<M>::Member;
};

template <class M>
M loadMember(const unsigned char* at) {
  M member;
  std::memcpy(&member, at, sizeof member);
  return member;
}

template <class Class, class First, class... Rest>
void* followStoredMembers(Class& object, const unsigned char* members) {
  auto& next = object.*loadMember<First>(members);
  if constexpr (sizeof...(Rest) == 0)
    return &next;
  else
    return followStoredMembers<typename MemberPointerTraits<First>::Member, Rest...>(next, members + sizeof(First));
}

template <class Root, class... Ms>
void* followKeyPath(void* root, const unsigned char* members) {
  return followStoredMembers<Root, Ms...>(*static_cast<Root*>(root), members);
}

template <class First, class... Rest>
bool equalStoredMembers(const unsigned char* a, const unsigned char* b) {
  if (!(loadMember<First>(a) == loadMember<First>(b))) return false;
  if constexpr (sizeof...(Rest) == 0)
    return true;
  else
    return equalStoredMembers<Rest...>(a + sizeof(First), b + sizeof(First));
}

template <class First, class... Rest>
void appendStoredMemberNames(std::string& out, const unsigned char* members) {
  const auto key = fieldKey(loadMember<First>(members));
  out += key.empty() ? std::string_view("<field>") : key;
  if constexpr (sizeof...(Rest) > 0) {
    out += '.';
    appendStoredMemberNames<Rest...>(out, members + sizeof(First));
  }
}

template <class... Ms>
std::string storedMemberNames(const unsigned char* members) {
  std::string out;
  appendStoredMemberNames<Ms...>(out, members);
  return out;
}
}  // namespace detail

template <class Root, class Value>
class KeyPath : detail::KeyPathChain {
 public:
  // The chain must link: each member belongs to the type the one before
  // leads to, the first to Root, and the last leads to Value.
  template <class First, class... Rest>
  explicit KeyPath(First first, Rest... rest) : KeyPathChain(steps<Root, First, Rest...>) {
    static_assert(std::is_same_v<typename detail::MemberPointerTraits<First>::Class, Root>,
                  "the first member must belong to the path's root type");
    static_assert(std::is_same_v<typename detail::LastMemberOf<First, Rest...>::Type, Value>,
                  "the last member must be of the path's value type");
    static_assert((sizeof(First) + ... + sizeof(Rest)) <= capacity, "a key path follows at most four members");
    unsigned char* at = members_;
    std::memcpy(at, &first, sizeof first);
    at += sizeof first;
    ((std::memcpy(at, &rest, sizeof rest), at += sizeof rest), ...);
  }

  const Value& get(const Root& root) const {
    return *static_cast<const Value*>(follow(const_cast<Root*>(&root)));
  }
  Value& access(Root& root) const { return *static_cast<Value*>(follow(&root)); }
  void set(Root& root, Value value) const { access(root) = std::move(value); }

  std::string description() const { return KeyPathChain::description(typeid(Root)); }

  friend bool operator==(const KeyPath& a, const KeyPath& b) { return a.sameChain(b); }

 private:
  template <class R, class... Ms>
  static constexpr Steps steps{typeid(detail::MemberChain<Ms...>), &detail::followKeyPath<R, Ms...>,
                               &detail::equalStoredMembers<Ms...>, &detail::storedMemberNames<Ms...>};
};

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
