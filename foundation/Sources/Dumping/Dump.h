// Structural dumping and diffing of values, for test failures and issues.
//
// dumpValue(v) writes a value on one line: records through their coding
// field list ("Crop(x: 1, y: nil)"), one-case-key enums as ".case(payload)",
// optionals, arrays, strings (quoted), numbers, option enums (".text") and
// other codable values in their JSON form; anything else by its type name.
// diffValues(expected, actual) answers one line per differing leaf,
// "path: expected → actual", descending through record fields, variant
// payloads of the same case, optionals and arrays (identified arrays by id).
//
// A type can take over with a specialisation of Dumper<T> that defines
// `static void dump(std::string& out, const T&)` and optionally
// `static void diff(DiffLines&, const std::string& path, const T&, const T&)`.
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/TypeTraits.h"

namespace pelora {

// The readable name of a type: "pelora::Foo<int>::bar" for demangled names,
// and its last component outside template arguments ("bar") for the short form.
std::string demangledTypeName(const std::type_info& type);
std::string shortTypeName(const std::type_info& type);

template <class T, class = void>
struct Dumper;

using DiffLines = std::vector<std::string>;

// A type that dumps and diffs itself by functions compiled once, in its own
// .cpp (a feature's actions and state, see FeatureStore/Action.h), declares
// `static void peloraDump(std::string&, const T&)` and
// `static void peloraDiff(DiffLines&, const std::string& path, const T&, const T&)`:
// units that dump a value holding it then compile none of its parts.
template <class T>
struct Dumper<T, std::void_t<decltype(&T::peloraDump), decltype(&T::peloraDiff)>> {
  static void dump(std::string& out, const T& value) { T::peloraDump(out, value); }
  static void diff(DiffLines& lines, const std::string& path, const T& expected, const T& actual) {
    T::peloraDiff(lines, path, expected, actual);
  }
};

template <class T>
void dumpInto(std::string& out, const T& value);
template <class T>
void diffInto(DiffLines& lines, const std::string& path, const T& expected, const T& actual);

template <class T>
std::string dumpValue(const T& value) {
  std::string out;
  dumpInto(out, value);
  return out;
}

// One line per difference; empty when the values are equal.
template <class T>
DiffLines diffValues(const T& expected, const T& actual) {
  DiffLines lines;
  diffInto(lines, std::string(), expected, actual);
  return lines;
}

namespace detail {
// The key of the first field of S whose type is `type` and whose member
// pointer equals *member (a `M S::*` for that type), else an empty view.
template <class S>
std::string_view fieldKeyOf(const std::type_info& type, const void* member) {
  std::string_view key;
  if constexpr (CodingRecord<S>) {
    std::apply(
        [&](const auto&... fields) {
          [[maybe_unused]] auto visit = [&](const auto& f) {
            using M = typename std::decay_t<decltype(f)>::Member;
            if (key.empty() && type == typeid(M) && f.member == *static_cast<M S::* const*>(member)) key = f.key;
          };
          (visit(fields), ...);
        },
        fieldsOf<S>());
  }
  return key;
}

// A record whose key lookup is compiled once, in its own .cpp (a feature's
// state, see FeatureStore/Action.h): `PeloraKeyedRecord` names the record
// itself, so a derived type does not take its base's lookup.
template <class S>
concept KeyedOnce = requires { typename S::PeloraKeyedRecord; } && std::is_same_v<typename S::PeloraKeyedRecord, S>;
}  // namespace detail

// The coding key of a record's field given its member pointer, or an empty
// view when the record lists no such field. A feature's state looks it up
// by a function compiled with its dump: a reducer that scopes a child names
// the field without building the state's whole field list.
template <class S, class M>
std::string_view fieldKey(M S::*member) {
  if constexpr (detail::KeyedOnce<S>)
    return S::peloraFieldKey(typeid(M), &member);
  else
    return detail::fieldKeyOf<S>(typeid(M), &member);
}

namespace detail {
template <class C>
std::string caseNameOf();
}  // namespace detail

// A cheap one-word description for runtime issues: the case of a one-case-
// key enumeration (".tick"), else the type's name. Unlike dumpValue it
// instantiates nothing per case, so wide action enumerations stay cheap.
template <class T>
std::string describeCase(const T& value);

// Text as a quoted literal, the way debug output writes strings: quotes and
// backslashes escaped, \n \r \t \0, other control characters as \u{hex}.
std::string quotedTextLiteral(std::string_view text);

namespace detail {

void appendQuoted(std::string& out, std::string_view text);
void appendDouble(std::string& out, double value);
void appendInteger(std::string& out, long long value);
void appendUnsigned(std::string& out, unsigned long long value);
std::string joinPath(const std::string& path, std::string_view component);
void appendDiffLine(DiffLines& lines, const std::string& path, std::string expected, std::string actual);
// appendDiffLine of the two values' dumps, `dump` being dumpErased<T>.
void appendDumpedDiffLine(DiffLines& lines, const std::string& path, void (*dump)(std::string&, const void*),
                          const void* expected, const void* actual);

template <class T>
concept HasCustomDump = requires(std::string& out, const T& value) { Dumper<T>::dump(out, value); };
template <class T>
concept HasCustomDiff =
    requires(DiffLines& lines, const std::string& path, const T& value) { Dumper<T>::diff(lines, path, value, value); };
template <class T>
concept HasCodable = requires { &Codable<T>::encode; };

template <class T>
struct IsIdentifiedArray : std::false_type {};
template <class T>
struct IsIdentifiedArray<IdentifiedArray<T>> : std::true_type {};

template <class C>
std::string caseNameOf() {
  if constexpr (requires { C::caseName; })
    return std::string(C::caseName);
  else
    return shortTypeName(typeid(C));
}

// A record's fields are walked through one call per field to a helper of
// the field's type: the per-record code is a list of calls, and the
// helpers, shared by every record with a field of that type, are compiled
// once per unit (once in all for the common types, see the end).
template <class M>
[[gnu::noinline]] void dumpErased(std::string& out, const void* value) {
  dumpInto(out, *static_cast<const M*>(value));
}
template <class M>
void diffErased(DiffLines& lines, const std::string& path, std::string_view key, const void* expected,
                const void* actual);

class FieldDumper {
 public:
  explicit FieldDumper(std::string& out);
  void field(std::string_view key, void (*dump)(std::string&, const void*), const void* value);
  void close();

 private:
  std::string& out_;
  bool first_ = true;
};

template <class T>
void dumpFields(std::string& out, const T& value) {
  FieldDumper dumper(out);
  std::apply(
      [&](const auto&... fields) {
        (dumper.field(fields.key, &dumpErased<typename std::decay_t<decltype(fields)>::Member>,
                      &(value.*(fields.member))),
         ...);
      },
      fieldsOf<T>());
  dumper.close();
}

template <class C>
void dumpCase(std::string& out, const C& value) {
  out += '.';
  out += caseNameOf<C>();
  if constexpr (CodingRecord<C>) {
    if constexpr (std::tuple_size_v<std::decay_t<decltype(C::codingFields())>> == 0) {
      return;
    } else if constexpr (payloadIsValue<C>()) {
      out += '(';
      dumpInto(out, value.*(std::get<0>(fieldsOf<C>()).member));
      out += ')';
    } else {
      dumpFields(out, value);
    }
  } else if constexpr (HasCustomDump<C>) {
    out += '(';
    Dumper<C>::dump(out, value);
    out += ')';
  }
}

template <class T>
bool sameValue(const T& a, const T& b) {
  if constexpr (std::equality_comparable<T>)
    return a == b;
  else
    return dumpValue(a) == dumpValue(b);
}

template <class T>
void diffFields(DiffLines& lines, const std::string& path, const T& expected, const T& actual) {
  std::apply(
      [&](const auto&... fields) {
        (diffErased<typename std::decay_t<decltype(fields)>::Member>(lines, path, fields.key,
                                                                     &(expected.*(fields.member)),
                                                                     &(actual.*(fields.member))),
         ...);
      },
      fieldsOf<T>());
}

template <class M>
[[gnu::noinline]] void diffErased(DiffLines& lines, const std::string& path, std::string_view key,
                                  const void* expected, const void* actual) {
  const M& e = *static_cast<const M*>(expected);
  const M& a = *static_cast<const M*>(actual);
  if (!sameValue(e, a)) diffInto(lines, joinPath(path, key), e, a);
}

template <class... Cs>
std::string variantCaseName(std::size_t index) {
  using Namer = std::string (*)();
  static constexpr Namer namers[] = {&caseNameOf<Cs>...};
  return index < sizeof...(Cs) ? namers[index]() : std::string("(valueless)");
}

template <class V>
struct VariantCaseName;
template <class... Cs>
struct VariantCaseName<std::variant<Cs...>> {
  static std::string of(const std::variant<Cs...>& v) { return variantCaseName<Cs...>(v.index()); }
};

}  // namespace detail

template <class T>
std::string describeCase(const T& value) {
  if constexpr (pelora::IsVariant<T>::value)
    return "." + detail::VariantCaseName<typename T::variant>::of(value);
  else
    return shortTypeName(typeid(T));
}

template <class T>
void dumpInto(std::string& out, const T& value) {
  using namespace detail;
  if constexpr (HasCustomDump<T>) {
    Dumper<T>::dump(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    appendDouble(out, static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    appendInteger(out, static_cast<long long>(value));
  } else if constexpr (std::is_integral_v<T>) {
    appendUnsigned(out, static_cast<unsigned long long>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    appendQuoted(out, std::string_view(value));
  } else if constexpr (TextEnum<T>) {
    out += '.';
    out += enumText(value);
  } else if constexpr (std::is_enum_v<T>) {
    out += shortTypeName(typeid(T));
    out += '(';
    appendInteger(out, static_cast<long long>(value));
    out += ')';
  } else if constexpr (pelora::IsOptional<T>::value) {
    if (value)
      dumpInto(out, *value);
    else
      out += "nil";
  } else if constexpr (pelora::IsVariant<T>::value) {
    std::visit([&](const auto& alternative) { dumpCase(out, alternative); }, value);
  } else if constexpr (pelora::IsVector<T>::value || IsIdentifiedArray<T>::value || pelora::IsSet<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      dumpInto(out, element);
    }
    out += ']';
  } else if constexpr (pelora::IsMap<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& [key, element] : value) {
      if (!first) out += ", ";
      first = false;
      dumpInto(out, key);
      out += ": ";
      dumpInto(out, element);
    }
    if (first) out += ':';
    out += ']';
  } else if constexpr (CodingRecord<T>) {
    out += shortTypeName(typeid(T));
    dumpFields(out, value);
  } else if constexpr (HasCodable<T>) {
    out += encodeJSON(value);
  } else {
    out += '<';
    out += shortTypeName(typeid(T));
    out += '>';
  }
}

template <class T>
void diffInto(DiffLines& lines, const std::string& path, const T& expected, const T& actual) {
  using namespace detail;
  if constexpr (HasCustomDiff<T>) {
    Dumper<T>::diff(lines, path, expected, actual);
  } else if constexpr (HasCustomDump<T>) {
    if (!sameValue(expected, actual)) appendDumpedDiffLine(lines, path, &dumpErased<T>, &expected, &actual);
  } else if constexpr (pelora::IsOptional<T>::value) {
    if (expected && actual)
      diffInto(lines, path, *expected, *actual);
    else if (expected.has_value() != actual.has_value())
      appendDumpedDiffLine(lines, path, &dumpErased<T>, &expected, &actual);
  } else if constexpr (pelora::IsVariant<T>::value) {
    if (expected.index() != actual.index()) {
      appendDumpedDiffLine(lines, path, &dumpErased<T>, &expected, &actual);
    } else {
      std::visit(
          [&](const auto& e) {
            using C = std::decay_t<decltype(e)>;
            const auto& a = std::get<C>(actual);
            if (sameValue(e, a)) return;
            std::string casePath = joinPath(path, caseNameOf<C>());
            if constexpr (CodingRecord<C>)
              diffFields(lines, casePath, e, a);
            else
              appendDumpedDiffLine(lines, casePath, &dumpErased<C>, &e, &a);
          },
          expected);
    }
  } else if constexpr (IsIdentifiedArray<T>::value) {
    for (const auto& e : expected) {
      if (const auto* a = actual.find(e.id)) {
        if (!sameValue(e, *a)) diffInto(lines, joinPath(path, "[id: " + dumpValue(e.id) + "]"), e, *a);
      } else {
        appendDiffLine(lines, joinPath(path, "[id: " + dumpValue(e.id) + "]"), dumpValue(e), "(absent)");
      }
    }
    for (const auto& a : actual)
      if (!expected.contains(a.id))
        appendDiffLine(lines, joinPath(path, "[id: " + dumpValue(a.id) + "]"), "(absent)", dumpValue(a));
    if (lines.empty() && !sameValue(expected, actual))
      appendDumpedDiffLine(lines, joinPath(path, "(order)"), &dumpErased<T>, &expected, &actual);
  } else if constexpr (pelora::IsVector<T>::value) {
    if (expected.size() != actual.size()) {
      appendDumpedDiffLine(lines, path, &dumpErased<T>, &expected, &actual);
    } else {
      for (std::size_t i = 0; i < expected.size(); ++i)
        if (!sameValue(expected[i], actual[i]))
          diffInto(lines, joinPath(path, "[" + std::to_string(i) + "]"), expected[i], actual[i]);
    }
  } else if constexpr (CodingRecord<T>) {
    std::size_t before = lines.size();
    diffFields(lines, path, expected, actual);
    if (lines.size() == before && !sameValue(expected, actual))
      appendDumpedDiffLine(lines, path, &dumpErased<T>, &expected, &actual);
  } else {
    if (!sameValue(expected, actual)) appendDumpedDiffLine(lines, path, &dumpErased<T>, &expected, &actual);
  }
}

// The leaves most records hold are dumped and diffed by code compiled once,
// in Dump.cpp, rather than again in every unit that dumps such a record.
#define PELORA_DUMPED_ONCE(...)                                                                              \
  extern template void dumpInto<__VA_ARGS__>(std::string&, const __VA_ARGS__&);                              \
  extern template void diffInto<__VA_ARGS__>(DiffLines&, const std::string&, const __VA_ARGS__&,             \
                                             const __VA_ARGS__&);                                            \
  extern template bool detail::sameValue<__VA_ARGS__>(const __VA_ARGS__&, const __VA_ARGS__&);               \
  extern template void detail::dumpErased<__VA_ARGS__>(std::string&, const void*);                          \
  extern template void detail::diffErased<__VA_ARGS__>(DiffLines&, const std::string&, std::string_view,    \
                                                       const void*, const void*);
#define PELORA_DUMPED_ONCE_TYPES(X)                                                                           \
  X(bool) X(int) X(long) X(unsigned) X(unsigned long) X(double) X(float) X(std::string) X(UUID)              \
  X(std::optional<bool>) X(std::optional<int>) X(std::optional<long>) X(std::optional<double>)               \
  X(std::optional<std::string>) X(std::optional<UUID>)                                                        \
  X(std::set<long>) X(std::set<std::string>) X(std::optional<std::set<long>>)                                \
  X(std::optional<std::set<std::string>>)                                                                     \
  X(std::vector<long>) X(std::vector<double>) X(std::vector<std::string>) X(std::vector<UUID>)
PELORA_DUMPED_ONCE_TYPES(PELORA_DUMPED_ONCE)
#undef PELORA_DUMPED_ONCE

}  // namespace pelora
