// A value of any equality-comparable type, compared by type and then value:
// cancellation identifiers, element identifiers and the components of scope
// paths. `AnyID(Feature::CancelID::debounce)` equals only an AnyID built from
// the same enumerator of the same type.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Dumping/Dump.h"

namespace pelora {

class AnyID {
 public:
  AnyID() = default;

  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, AnyID>)
  AnyID(T value)  // NOLINT: implicit by design, ids are written as plain values
      : impl_(adopt(new Model<std::decay_t<T>>(std::move(value)))) {}

  bool isEmpty() const { return impl_ == nullptr; }
  const std::type_info& type() const { return impl_ ? impl_->type() : typeid(void); }

  template <class T>
  const T* get() const {
    if (!impl_ || impl_->type() != typeid(T)) return nullptr;
    return &static_cast<const Model<T>*>(impl_.get())->value;
  }

  std::string description() const { return impl_ ? impl_->describe() : std::string("(none)"); }

  // Equal ids hash alike: the value's std::hash where the type has one, else
  // the type alone (ids of such a type then share one bucket).
  std::size_t hash() const { return impl_ ? impl_->hash() : 0; }

  friend bool operator==(const AnyID& a, const AnyID& b) {
    if (a.impl_ == b.impl_) return true;
    if (!a.impl_ || !b.impl_) return false;
    return a.impl_->type() == b.impl_->type() && a.impl_->equals(*b.impl_);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
    virtual bool equals(const Base& other) const = 0;
    virtual std::string describe() const = 0;
    virtual std::size_t hash() const = 0;
  };
  template <class T>
  struct Model final : Base {
    explicit Model(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    bool equals(const Base& other) const override { return value == static_cast<const Model&>(other).value; }
    std::string describe() const override { return dumpValue(value); }
    std::size_t hash() const override {
      const std::size_t typeHash = typeid(T).hash_code();
      if constexpr (requires(const T& v) {
                      { std::hash<T>{}(v) } -> std::convertible_to<std::size_t>;
                    }) {
        return typeHash ^ (std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (typeHash << 6) + (typeHash >> 2));
      } else {
        return typeHash;
      }
    }
    T value;
  };
  // Owns `model` (made by `new`). Every id's model is owned through its
  // base, so the owner is compiled once here, not once per id type.
  static std::shared_ptr<const Base> adopt(const Base* model);

  std::shared_ptr<const Base> impl_;
};

struct AnyIDHash {
  std::size_t operator()(const AnyID& id) const { return id.hash(); }
};

template <>
struct Dumper<AnyID> {
  static void dump(std::string& out, const AnyID& id) { out += id.description(); }
};

// The position of a reducer in the tree of features, from the root: the
// fields, enum cases, element ids and presentation identities that lead to
// it. Effects are qualified by the path of the reducer that built them, so
// children's cancellation identifiers never collide and a whole subtree can
// be cancelled at once.
class ScopePath {
 public:
  ScopePath() = default;
  explicit ScopePath(std::vector<AnyID> components) : components_(std::move(components)) {}
  // Out of line, with the one- and two-component paths the reducers build:
  // a path is made and dropped in every child's reduction, and each unit
  // that does otherwise compiles the vector of ids' code again.
  static ScopePath of(AnyID component);
  static ScopePath of(AnyID first, AnyID second);
  ScopePath(const ScopePath&);
  ScopePath(ScopePath&&) noexcept;
  ScopePath& operator=(const ScopePath&);
  ScopePath& operator=(ScopePath&&) noexcept;
  ~ScopePath();

  const std::vector<AnyID>& components() const { return components_; }
  bool isRoot() const { return components_.empty(); }
  std::size_t size() const { return components_.size(); }

  // `prefix` followed by this path.
  ScopePath prefixed(const ScopePath& prefix) const;
  ScopePath appending(AnyID component) const;
  // Whether this path is `other` or lies below it.
  bool isWithin(const ScopePath& other) const;

  std::string description() const;

  bool operator==(const ScopePath&) const = default;

 private:
  std::vector<AnyID> components_;
};

template <>
struct Dumper<ScopePath> {
  static void dump(std::string& out, const ScopePath& path) { out += path.description(); }
};

// A component of a scope path naming one field of a parent state; it
// describes itself by the field's coding key.
template <class S, class M>
struct FieldKey {
  M S::*member;
  bool operator==(const FieldKey&) const = default;
};

template <class S, class M>
struct Dumper<FieldKey<S, M>> {
  static void dump(std::string& out, const FieldKey<S, M>& key) {
    auto name = fieldKey(key.member);
    if (name.empty())
      out += "<" + shortTypeName(typeid(M)) + ">";
    else
      out += name;
  }
};

}  // namespace pelora
