// JSON coding of the system's values, written against Encoder and Decoder.
//
// A type takes part by one of these means:
//  - a record declares its fields once, in declaration order:
//        struct Crop { double x = 0; std::optional<double> y;
//                      PELORA_RECORD(Crop, x, y) };
//    which gives encode (every field in order; empty optionals left out),
//    decode (every key required unless optional or given a fallback; unknown
//    keys ignored), defaulted equality and hashing (Hashing.h). Fields whose
//    key differs from the member, or that fall back when absent, are listed
//    by hand in a static codingFields():
//        static auto codingFields() {
//          return std::tuple{pelora::field("amount", &T::amount),
//                            pelora::field("embedded", &T::embedded).withFallback(true)};
//        }
//  - an option enumeration names its texts: PELORA_ENUM_TEXTS(Mode, {clip, "clip"}, {blend, "blend"});
//    one stored by integer raw value: PELORA_ENUM_RAW_VALUES(Kind, {a, 0}, {b, 1});
//  - an enumeration with payloads is a std::variant of case records, each
//    with a caseName (PELORA_CASE / PELORA_VALUE_CASE); it is written as an
//    object with exactly one case key;
//  - a wrapper coded as its one member: PELORA_SINGLE_VALUE(Tag, rawValue);
//  - anything else specialises pelora::Codable<T>.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coder.h"
#include "Coding/Data.h"
#include "Coding/Date.h"
#include "Coding/Macros.h"
#include "Coding/TypeTraits.h"
#include "Coding/UUID.h"

namespace pelora {

template <class T, class = void>
struct Codable;  // specialise: static void encode(Encoder&, const T&); static T decode(const Decoder&);

template <class T>
void encodeValue(Encoder& encoder, const T& value) {
  Codable<T>::encode(encoder, value);
}
template <class T>
T decodeValue(const Decoder& decoder) {
  return Codable<T>::decode(decoder);
}

// ---------------------------------------------------------------------------
// Fields of records

enum class MissingKey { required, keepInitial, useFallback };

template <class T, class M>
struct Field {
  using Record = T;
  using Member = M;
  std::string_view key;
  M T::*member;
  MissingKey missing = MissingKey::required;
  // The value of useFallback, held apart and kept for the life of the
  // program (a record's field list is built once, see fieldsOf): a field
  // stays trivially copyable and destructible, so building a record's field
  // list compiles none of its members' copies, moves or destructors.
  const M* fallback = nullptr;

  // When the key is absent or null, the member takes `value`.
  Field withFallback(M value) const {
    Field copy = *this;
    copy.missing = MissingKey::useFallback;
    copy.fallback = new M(std::move(value));
    return copy;
  }
  // When the key is absent or null, the member keeps its initial value
  // (the one a default-constructed record holds).
  constexpr Field keepingInitialValue() const {
    Field copy = *this;
    copy.missing = MissingKey::keepInitial;
    return copy;
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return Field<T, M>{key, member, MissingKey::required, nullptr};
}

template <class T>
concept CodingRecord = requires { T::codingFields(); };

// A field list that is a constant (the macros' lists: no fallback values)
// is built by the compiler: fieldsOf is then a constant's address, with no
// guard, no initialisation and no code of its own in the units that use it.
template <class T>
concept ConstantCodingFields =
    requires { typename std::bool_constant<(static_cast<void>(T::codingFields()), true)>; };

namespace detail {
template <class T>
const auto& fieldsOf() {
  if constexpr (ConstantCodingFields<T>) {
    static constexpr auto fields = T::codingFields();
    return fields;
  } else {
    static const auto fields = T::codingFields();
    return fields;
  }
}
[[noreturn]] void throwMissingValue(const Decoder& decoder, std::string_view key);
}  // namespace detail

template <CodingRecord T>
struct Codable<T> {
  static void encode(Encoder& encoder, const T& value) {
    encoder.encodeEmptyObject();
    std::apply([&](const auto&... fields) { (encodeField(encoder, value, fields), ...); }, detail::fieldsOf<T>());
  }
  static T decode(const Decoder& decoder) {
    if (decoder.kind() != Decoder::Kind::object) decoder.typeMismatch("a keyed object");
    T value{};
    std::apply([&](const auto&... fields) { (decodeField(decoder, value, fields), ...); }, detail::fieldsOf<T>());
    return value;
  }

 private:
  template <class F>
  static void encodeField(Encoder& encoder, const T& value, const F& f) {
    using M = typename F::Member;
    const M& member = value.*(f.member);
    if constexpr (IsOptional<M>::value) {
      if (!member) return;
      encoder.field(f.key, [&](Encoder& e) { encodeValue(e, *member); });
    } else {
      encoder.field(f.key, [&](Encoder& e) { encodeValue(e, member); });
    }
  }
  template <class F>
  static void decodeField(const Decoder& decoder, T& value, const F& f) {
    using M = typename F::Member;
    M& member = value.*(f.member);
    bool present;
    if constexpr (IsOptional<M>::value) {
      present = decoder.fieldIfPresent(
          f.key, [&](const Decoder& d) { member = decodeValue<typename M::value_type>(d); });
      if (!present && f.missing == MissingKey::required) member = std::nullopt;
    } else {
      present = decoder.fieldIfPresent(f.key, [&](const Decoder& d) { member = decodeValue<M>(d); });
    }
    if (present) return;
    switch (f.missing) {
      case MissingKey::required:
        if constexpr (!IsOptional<M>::value) detail::throwMissingValue(decoder, f.key);
        break;
      case MissingKey::keepInitial:
        break;
      case MissingKey::useFallback:
        member = *f.fallback;
        break;
    }
  }
};

#define PELORA_DETAIL_FIELD(Type, member) ::pelora::field(#member, &Type::member)

// The fields of a record, keyed by member names, in declaration order. A
// template, so that only units that code, hash or dump the record build its
// field list: a header's records cost nothing where they are merely held.
#define PELORA_FIELDS(Type, ...)                                                              \
  template <class PeloraRecord = Type>                                                        \
  static constexpr auto codingFields() {                                                      \
    return std::make_tuple(PELORA_PP_FOR_EACH(PELORA_DETAIL_FIELD, PeloraRecord, __VA_ARGS__)); \
  }

// PELORA_FIELDS plus defaulted equality. Equality is a member, here and in
// every record, not a friend: GCC declares each friend in the enclosing
// namespace, and checks it there against every `operator==` already
// declared, saving the namespace's bindings each time; over the thousands of
// records a unit of the application parses, that cost grows with their
// square (the header check of app/, which parses them all, took a quarter
// longer with friends).
#define PELORA_RECORD(Type, ...)  \
  PELORA_FIELDS(Type, __VA_ARGS__) \
  bool operator==(const Type&) const = default;

// A record without fields: encodes as {} and decodes from any object.
#define PELORA_EMPTY_RECORD(Type)                                   \
  static constexpr auto codingFields() { return std::tuple<>(); } \
  bool operator==(const Type&) const = default;

// ---------------------------------------------------------------------------
// Scalars

template <>
struct Codable<bool> {
  static void encode(Encoder& e, bool v) { e.encode(v); }
  static bool decode(const Decoder& d) { return d.decodeBool(); }
};

template <std::floating_point T>
struct Codable<T> {
  static void encode(Encoder& e, T v) { e.encode(static_cast<double>(v)); }
  static T decode(const Decoder& d) { return static_cast<T>(d.decodeDouble()); }
};

namespace detail {
[[noreturn]] void throwIntegerRange(const Decoder& decoder);
}

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct Codable<T> {
  static void encode(Encoder& e, T v) {
    if constexpr (std::is_signed_v<T>)
      e.encode(static_cast<std::int64_t>(v));
    else
      e.encode(static_cast<std::uint64_t>(v));
  }
  static T decode(const Decoder& d) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t v = d.decodeInt64();
      if (!std::in_range<T>(v)) detail::throwIntegerRange(d);
      return static_cast<T>(v);
    } else {
      std::uint64_t v = d.decodeUInt64();
      if (!std::in_range<T>(v)) detail::throwIntegerRange(d);
      return static_cast<T>(v);
    }
  }
};

template <>
struct Codable<std::string> {
  static void encode(Encoder& e, const std::string& v) { e.encode(std::string_view(v)); }
  static std::string decode(const Decoder& d) { return d.decodeString(); }
};

template <>
struct Codable<UUID> {
  static void encode(Encoder& e, const UUID& v);
  static UUID decode(const Decoder& d);
};

template <>
struct Codable<Date> {
  static void encode(Encoder& e, const Date& v);
  static Date decode(const Decoder& d);
};

template <>
struct Codable<Data> {
  static void encode(Encoder& e, const Data& v);
  static Data decode(const Decoder& d);
};

// ---------------------------------------------------------------------------
// Containers

// An optional outside a record field: null when empty.
template <class T>
struct Codable<std::optional<T>> {
  static void encode(Encoder& e, const std::optional<T>& v) {
    if (v)
      encodeValue(e, *v);
    else
      e.encodeNull();
  }
  static std::optional<T> decode(const Decoder& d) {
    if (d.isNull()) return std::nullopt;
    return decodeValue<T>(d);
  }
};

template <class T, class A>
struct Codable<std::vector<T, A>> {
  static void encode(Encoder& e, const std::vector<T, A>& v) {
    e.encodeEmptyArray();
    for (const auto& item : v) e.element([&](Encoder& c) { encodeValue(c, item); });
  }
  static std::vector<T, A> decode(const Decoder& d) {
    std::size_t n = d.count();
    std::vector<T, A> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(d.element(i, [](const Decoder& c) { return decodeValue<T>(c); }));
    return out;
  }
};

// A set is an array of its elements; an element written twice is read once.
template <class T, class C, class A>
struct Codable<std::set<T, C, A>> {
  static void encode(Encoder& e, const std::set<T, C, A>& v) {
    e.encodeEmptyArray();
    for (const auto& item : v) e.element([&](Encoder& c) { encodeValue(c, item); });
  }
  static std::set<T, C, A> decode(const Decoder& d) {
    std::size_t n = d.count();
    std::set<T, C, A> out;
    for (std::size_t i = 0; i < n; ++i) out.insert(d.element(i, [](const Decoder& c) { return decodeValue<T>(c); }));
    return out;
  }
};

template <class T, std::size_t N>
struct Codable<std::array<T, N>> {
  static void encode(Encoder& e, const std::array<T, N>& v) {
    e.encodeEmptyArray();
    for (const auto& item : v) e.element([&](Encoder& c) { encodeValue(c, item); });
  }
  static std::array<T, N> decode(const Decoder& d) {
    if (d.count() != N) d.fail(DecodingError::Kind::dataCorrupted, "Expected " + std::to_string(N) + " elements.");
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = d.element(i, [](const Decoder& c) { return decodeValue<T>(c); });
    return out;
  }
};

// A dictionary with text keys is an object.
template <class T, class C, class A>
struct Codable<std::map<std::string, T, C, A>> {
  static void encode(Encoder& e, const std::map<std::string, T, C, A>& v) {
    e.encodeEmptyObject();
    for (const auto& [key, item] : v) e.field(key, [&](Encoder& c) { encodeValue(c, item); });
  }
  static std::map<std::string, T, C, A> decode(const Decoder& d) {
    if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
    std::map<std::string, T, C, A> out;
    for (auto key : d.keys()) out.emplace(std::string(key), d.field(key, [](const Decoder& c) { return decodeValue<T>(c); }));
    return out;
  }
};

// ---------------------------------------------------------------------------
// Option enumerations (written as their texts) and raw-value enumerations

template <class E>
concept TextEnum = std::is_enum_v<E> && requires(E e) { peloraEnumTexts(e); };
template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires(E e) { peloraEnumRawValues(e); };

template <TextEnum E>
inline constexpr auto kEnumTexts = peloraEnumTexts(E{});
template <TextEnum E>
constexpr const auto& enumTexts() {
  return kEnumTexts<E>;
}
template <TextEnum E>
constexpr std::string_view enumText(E value) {
  for (const auto& [v, text] : enumTexts<E>())
    if (v == value) return text;
  return {};
}
template <TextEnum E>
constexpr std::optional<E> enumFromText(std::string_view text) {
  for (const auto& [v, t] : enumTexts<E>())
    if (t == text) return v;
  return std::nullopt;
}
// Every option, in declaration order.
template <TextEnum E>
std::vector<E> allCases() {
  std::vector<E> out;
  for (const auto& entry : enumTexts<E>()) out.push_back(entry.first);
  return out;
}

namespace detail {
[[noreturn]] void throwInvalidEnumValue(const Decoder& decoder, std::string_view value);
}

template <TextEnum E>
struct Codable<E> {
  static void encode(Encoder& e, E v) { e.encode(enumText(v)); }
  static E decode(const Decoder& d) {
    std::string text = d.decodeString();
    if (auto v = enumFromText<E>(text)) return *v;
    detail::throwInvalidEnumValue(d, text);
  }
};

template <RawValueEnum E>
constexpr std::optional<std::int64_t> enumRawValue(E value) {
  for (const auto& [v, raw] : peloraEnumRawValues(E{}))
    if (v == value) return raw;
  return std::nullopt;
}
template <RawValueEnum E>
constexpr std::optional<E> enumFromRawValue(std::int64_t raw) {
  for (const auto& [v, r] : peloraEnumRawValues(E{}))
    if (r == raw) return v;
  return std::nullopt;
}

template <RawValueEnum E>
struct Codable<E> {
  static void encode(Encoder& e, E v) { e.encode(*enumRawValue(v)); }
  static E decode(const Decoder& d) {
    std::int64_t raw = d.decodeInt64();
    if (auto v = enumFromRawValue<E>(raw)) return *v;
    detail::throwInvalidEnumValue(d, std::to_string(raw));
  }
};

#define PELORA_ENUM_TEXTS(E, ...)                                          \
  [[maybe_unused]] constexpr auto peloraEnumTexts(E) {                     \
    using enum E;                                                          \
    return std::to_array<std::pair<E, std::string_view>>({__VA_ARGS__}); \
  }
#define PELORA_ENUM_RAW_VALUES(E, ...)                                 \
  [[maybe_unused]] constexpr auto peloraEnumRawValues(E) {             \
    using enum E;                                                      \
    return std::to_array<std::pair<E, std::int64_t>>({__VA_ARGS__}); \
  }

// ---------------------------------------------------------------------------
// Enumerations with payloads: a std::variant of case records.

template <class C>
concept EnumCase = requires {
  { C::caseName } -> std::convertible_to<std::string_view>;
};

template <class C>
constexpr bool payloadIsValue() {
  if constexpr (requires { C::payloadIsValue; })
    return C::payloadIsValue;
  else
    return false;
}

// A record that is itself the one unlabelled value of a case, written as
// {"name": {"_0": <record>}} (see PELORA_PAYLOAD_CASE).
template <class C>
constexpr bool payloadUnderFirstLabel() {
  if constexpr (requires { C::payloadUnderFirstLabel; })
    return C::payloadUnderFirstLabel;
  else
    return false;
}

// The text of the error for an object that does not hold exactly one known
// case key.
inline constexpr std::string_view kInvalidNumberOfKeys = "Invalid number of keys found, expected one.";

template <EnumCase... Cs>
struct Codable<std::variant<Cs...>> {
  using V = std::variant<Cs...>;
  static void encode(Encoder& e, const V& v) {
    e.encodeEmptyObject();
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          e.field(C::caseName, [&](Encoder& inner) { encodeCase(inner, c); });
        },
        v);
  }
  static V decode(const Decoder& d) {
    if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
    int found = 0;
    ((found += d.contains(Cs::caseName) ? 1 : 0), ...);
    if (found != 1) d.fail(DecodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeys));
    std::optional<V> out;
    ((!out && d.contains(Cs::caseName)
          ? (void)out.emplace(d.field(Cs::caseName, [](const Decoder& inner) { return decodeCase<Cs>(inner); }))
          : (void)0),
     ...);
    return std::move(*out);
  }

 private:
  template <class C>
  static void encodeCase(Encoder& e, const C& c) {
    if constexpr (payloadIsValue<C>()) {
      const auto& f = std::get<0>(detail::fieldsOf<C>());
      encodeValue(e, c.*(f.member));
    } else if constexpr (payloadUnderFirstLabel<C>()) {
      e.encodeEmptyObject();
      e.field("_0", [&](Encoder& inner) { encodeValue(inner, c); });
    } else {
      encodeValue(e, c);
    }
  }
  template <class C>
  static C decodeCase(const Decoder& d) {
    if constexpr (payloadIsValue<C>()) {
      const auto& f = std::get<0>(detail::fieldsOf<C>());
      C c{};
      c.*(f.member) = decodeValue<typename std::decay_t<decltype(f)>::Member>(d);
      return c;
    } else if constexpr (payloadUnderFirstLabel<C>()) {
      if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
      return d.field("_0", [](const Decoder& inner) { return decodeValue<C>(inner); });
    } else {
      return decodeValue<C>(d);
    }
  }
};

// A case whose payload is an object of its labelled values ("_0" for an
// unlabelled one, listed by hand in codingFields): PELORA_CASE(Crop, "crop", x, y).
#define PELORA_CASE(Type, name, ...)                 \
  static constexpr std::string_view caseName = name; \
  PELORA_RECORD(Type, __VA_ARGS__)

// A case without payload, written as {"name": {}}.
#define PELORA_EMPTY_CASE(Type, name)                \
  static constexpr std::string_view caseName = name; \
  PELORA_EMPTY_RECORD(Type)

// A case whose payload is written as the value itself:
// PELORA_VALUE_CASE(Identity, "identity", value) gives {"identity": <value>}.
#define PELORA_VALUE_CASE(Type, name, member)        \
  static constexpr std::string_view caseName = name; \
  static constexpr bool payloadIsValue = true;       \
  PELORA_RECORD(Type, member)

// A case with one unlabelled value, written under "_0":
// PELORA_UNLABELLED_CASE(Group, "group", id) gives {"group": {"_0": <id>}}.
#define PELORA_UNLABELLED_CASE(Type, name, member)                      \
  static constexpr std::string_view caseName = name;                     \
  template <class PeloraRecord = Type>                                   \
  static constexpr auto codingFields() {                                 \
    return std::make_tuple(::pelora::field("_0", &PeloraRecord::member)); \
  }                                                                      \
  bool operator==(const Type&) const = default;

// Inside a record that is carried as the single unlabelled value of a case:
// the record keeps its own JSON form, and an enumeration (std::variant) of
// such records writes it as {"name": {"_0": <record>}}. Lets the variant's
// alternatives be the payload records themselves (std::get<Grain>(tool)).
#define PELORA_PAYLOAD_CASE(name)                    \
  static constexpr std::string_view caseName = name; \
  static constexpr bool payloadUnderFirstLabel = true;

// ---------------------------------------------------------------------------
// Wrappers coded as their single member.

template <class T>
concept SingleValueCoded = requires { T::codingSingleValue(); };

template <SingleValueCoded T>
struct Codable<T> {
  static void encode(Encoder& e, const T& v) { encodeValue(e, v.*(T::codingSingleValue())); }
  static T decode(const Decoder& d) {
    T v{};
    using M = std::remove_cvref_t<decltype(v.*(T::codingSingleValue()))>;
    v.*(T::codingSingleValue()) = decodeValue<M>(d);
    return v;
  }
};

#define PELORA_SINGLE_VALUE(Type, member)                             \
  static constexpr auto codingSingleValue() { return &Type::member; } \
  bool operator==(const Type&) const = default;

// ---------------------------------------------------------------------------
// JSON text

struct JSONWriteOptions {
  CodingOptions coding{};
  bool sortedKeys = false;     // object keys sorted by byte order
  bool prettyPrinted = false;  // two-space indentation
  bool escapeSlashes = false;  // "/" written as "\/"
};

// A non-owning reference to a callable, so the text entry points need no
// template body in the .cpp.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::same_as<std::decay_t<F>, FunctionRef>)
  FunctionRef(F&& f)  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

std::string writeJSON(FunctionRef<void(Encoder&)> body, const JSONWriteOptions& options = {});
// Throws DecodingError(dataCorrupted) when the text is not JSON.
void readJSON(std::string_view text, const CodingOptions& options, FunctionRef<void(const Decoder&)> body);

template <class T>
std::string encodeJSON(const T& value, const JSONWriteOptions& options = {}) {
  return writeJSON([&](Encoder& e) { encodeValue(e, value); }, options);
}

template <class T>
T decodeJSON(std::string_view text, const CodingOptions& options = {}) {
  std::optional<T> out;
  readJSON(text, options, [&](const Decoder& d) { out.emplace(decodeValue<T>(d)); });
  return std::move(*out);
}

}  // namespace pelora
