// Typed table declarations: how a record maps to the columns of one row.
//
// A record lists one descriptor per field, in declaration order, in a static
// `tableColumns()`; a table record also names its table:
//
//   struct Folder {
//     std::int64_t id = 0;
//     RootURL rootUrl;
//     std::optional<BookmarkedURL> bookmark;
//     static constexpr std::string_view tableName = "importFolders";
//     static constexpr auto tableColumns() {
//       return std::tuple{column("id", &Folder::id).primaryKey(),
//                         column("rootUrl", &Folder::rootUrl),
//                         column("bookmark", &Folder::bookmark).json()};
//     }
//   };
//
// A field is one column (`column`), a group of columns (`columnGroup`: a
// record of its own whose fields stand in place of the group field, each in
// its own column), or an enumeration group (`enumerationGroup`: a variant of
// case records whose columns follow one another, case after case). The column
// name is the field name unless the declaration names another (`named`).
// `defaulted()` marks a field whose initial value in the record is its
// declared default; `json()` stores the value as JSON text. The statements
// and the row reading built on these declarations are in TableStatements.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

// How a column holds its field's value: in the field type's own stored form,
// or as the JSON text of the value.
enum class ColumnForm { value, json };

template <class T>
struct OptionalValueType {
  using type = T;
};
template <class T>
struct OptionalValueType<std::optional<T>> {
  using type = T;
};
template <class T>
using WithoutOptional = typename OptionalValueType<T>::type;

// A record whose fields map to columns: a table record or a column group.
template <class T>
concept ColumnRecord = requires { T::tableColumns(); };
// A record of a table of its own.
template <class T>
concept TableRecord = ColumnRecord<T> && requires {
  { T::tableName } -> std::convertible_to<std::string_view>;
};

template <class T>
constexpr int columnWidth();

// One field stored in one column.
template <class Record, class Member, ColumnForm Form = ColumnForm::value>
struct ColumnDescriptor {
  using RecordType = Record;
  using MemberType = Member;
  using ValueType = WithoutOptional<Member>;
  static constexpr ColumnForm form = Form;
  static constexpr bool isOptional = IsOptional<Member>::value;
  static constexpr bool isGroup = false;

  std::string_view fieldName;
  std::string_view columnName;
  Member Record::*member;
  bool hasDeclaredDefault = false;
  bool isPrimaryKey = false;

  static constexpr int width() { return 1; }

  constexpr ColumnDescriptor named(std::string_view column) const {
    ColumnDescriptor copy = *this;
    copy.columnName = column;
    return copy;
  }
  constexpr ColumnDescriptor defaulted() const {
    ColumnDescriptor copy = *this;
    copy.hasDeclaredDefault = true;
    return copy;
  }
  constexpr ColumnDescriptor primaryKey() const {
    ColumnDescriptor copy = *this;
    copy.isPrimaryKey = true;
    return copy;
  }
  constexpr ColumnDescriptor<Record, Member, ColumnForm::json> json() const {
    return {fieldName, columnName, member, hasDeclaredDefault, isPrimaryKey};
  }

  // The declared default, made afresh on every call (a default of a new UUID
  // or of the current time differs each time); nothing for a field without one.
  std::optional<Member> declaredDefault() const {
    if (!hasDeclaredDefault) return std::nullopt;
    return Record{}.*member;
  }
};

// A field whose type (or optional type) is a column record: its fields stand
// in place of the group field, each in its own column.
template <class Record, class Member>
struct GroupDescriptor {
  using RecordType = Record;
  using MemberType = Member;
  using Group = WithoutOptional<Member>;
  static constexpr bool isOptional = IsOptional<Member>::value;
  static constexpr bool isGroup = true;

  std::string_view fieldName;
  Member Record::*member;
  bool hasDeclaredDefault = false;

  static constexpr int width() { return columnWidth<Group>(); }

  constexpr GroupDescriptor defaulted() const {
    GroupDescriptor copy = *this;
    copy.hasDeclaredDefault = true;
    return copy;
  }
  std::optional<Member> declaredDefault() const {
    if (!hasDeclaredDefault) return std::nullopt;
    return Record{}.*member;
  }
};

// A field whose type (or optional type) is a std::variant of case records,
// each a column record with a `static constexpr std::string_view
// columnGroupName`: the cases' columns follow one another in case order. A
// value fills its own case's columns and leaves the others NULL.
template <class Record, class Member>
struct EnumerationGroupDescriptor {
  using RecordType = Record;
  using MemberType = Member;
  using Enumeration = WithoutOptional<Member>;
  static constexpr bool isOptional = IsOptional<Member>::value;
  static constexpr bool isGroup = true;

  std::string_view fieldName;
  Member Record::*member;
  bool hasDeclaredDefault = false;

  static constexpr int width() {
    return []<class... Cases>(std::variant<Cases...>*) { return (columnWidth<Cases>() + ...); }(
        static_cast<Enumeration*>(nullptr));
  }
  std::optional<Member> declaredDefault() const {
    if (!hasDeclaredDefault) return std::nullopt;
    return Record{}.*member;
  }
};

template <class Record, class Member>
constexpr ColumnDescriptor<Record, Member> column(std::string_view name, Member Record::*member) {
  return {name, name, member};
}
template <class Record, class Member>
constexpr GroupDescriptor<Record, Member> columnGroup(std::string_view name, Member Record::*member) {
  return {name, member};
}
template <class Record, class Member>
constexpr EnumerationGroupDescriptor<Record, Member> enumerationGroup(std::string_view name,
                                                                      Member Record::*member) {
  return {name, member};
}

// The descriptors of a column record, in declaration order.
template <ColumnRecord T>
constexpr auto tableDescriptors() {
  return T::tableColumns();
}

// The number of result columns a record occupies: its plain columns and the
// member columns of its groups.
template <class T>
constexpr int columnWidth() {
  return std::apply([](const auto&... d) { return (0 + ... + d.width()); }, tableDescriptors<T>());
}

namespace detail {
template <class T>
void appendColumnNames(std::vector<std::string>& names);

template <class D>
void appendDescriptorColumnNames(const D& descriptor, std::vector<std::string>& names) {
  if constexpr (requires { typename D::Group; }) {
    appendColumnNames<typename D::Group>(names);
  } else if constexpr (requires { typename D::Enumeration; }) {
    [&]<class... Cases>(std::variant<Cases...>*) {
      (appendColumnNames<Cases>(names), ...);
    }(static_cast<typename D::Enumeration*>(nullptr));
  } else {
    names.emplace_back(descriptor.columnName);
  }
}

template <class T>
void appendColumnNames(std::vector<std::string>& names) {
  std::apply([&](const auto&... d) { (appendDescriptorColumnNames(d, names), ...); }, tableDescriptors<T>());
}
}  // namespace detail

// The table definition of a record: its descriptors, its columns with every
// group expanded in place, its writable columns and its primary key.
template <ColumnRecord T>
struct TableColumns {
  static constexpr auto descriptors() { return tableDescriptors<T>(); }
  static constexpr int width = columnWidth<T>();

  // Every column, groups expanded in place, in declaration order.
  static const std::vector<std::string>& allColumns() {
    static const std::vector<std::string> names = [] {
      std::vector<std::string> out;
      detail::appendColumnNames<T>(out);
      return out;
    }();
    return names;
  }
  // No table of these records has a generated column: every column is written.
  static const std::vector<std::string>& writableColumns() { return allColumns(); }

  // The column of the primary-key field; nothing for a table without one.
  static constexpr std::optional<std::string_view> primaryKey() {
    std::optional<std::string_view> key;
    std::apply(
        [&](const auto&... d) {
          (
              [&] {
                if constexpr (!std::decay_t<decltype(d)>::isGroup) {
                  if (d.isPrimaryKey) key = d.columnName;
                }
              }(),
              ...);
        },
        descriptors());
    return key;
  }
};

// ---------------------------------------------------------------------------
// Records and their insert forms

// A row shape is a template over its key type: the record holds its key, the
// insert form (`Draft`) may lack it, and both share every other field, type
// and declared default by construction.
using RowKey = std::int64_t;
using DraftKey = std::optional<std::int64_t>;

// The insert form of a full record: every field copied, the key included.
template <ColumnRecord Record>
typename Record::Draft makeDraft(const Record& record) {
  using Draft = typename Record::Draft;
  Draft draft{};
  constexpr auto from = tableDescriptors<Record>();
  constexpr auto to = tableDescriptors<Draft>();
  static_assert(std::tuple_size_v<decltype(from)> == std::tuple_size_v<decltype(to)>);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((draft.*(std::get<I>(to).member) = record.*(std::get<I>(from).member)), ...);
  }(std::make_index_sequence<std::tuple_size_v<decltype(from)>>{});
  return draft;
}

// The JSON coding fields of a column record: one per field, keyed by the
// field name (for `codingFields()` of records exchanged as JSON).
template <ColumnRecord T>
constexpr auto codingFieldsFromColumns() {
  return std::apply([](const auto&... d) { return std::make_tuple(field(d.fieldName, d.member)...); },
                    tableDescriptors<T>());
}

// Hashing by every field (for records without a JSON form).
template <ColumnRecord T, class Hasher>
void hashColumns(Hasher& hasher, const T& value) {
  std::apply([&](const auto&... d) { (hasher.combine(value.*(d.member)), ...); }, tableDescriptors<T>());
}

}  // namespace pelora
