// Traits that tell the standard containers apart in generic code (coding,
// hashing, dumping, statement binding). Defined once here: every module that
// needs one includes this header rather than writing its own copy.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pelora {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
namespace detail {
template <class... Ts>
std::true_type derivesFromVariant(const std::variant<Ts...>*);
std::false_type derivesFromVariant(const void*);
}  // namespace detail
// A std::variant, or a class derived from one (a feature's actions);
// `typename T::variant` names the variant itself.
template <class T>
struct IsVariant : decltype(detail::derivesFromVariant(static_cast<const T*>(nullptr))) {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

}  // namespace pelora
