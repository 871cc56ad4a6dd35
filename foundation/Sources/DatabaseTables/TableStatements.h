// Reading rows into table records and building the statements of a table
// declaration (TableColumns.h): SELECT, INSERT, UPDATE and DELETE, with every
// value bound as a parameter and every identifier quoted.
//
// Rows are read strictly by position, groups expanded in place; the result's
// column names are not consulted. Every column of a record is read before a
// NULL in a required field fails the row (RowDecodingError naming the first
// such column); a value present but unreadable fails it at once. Optional
// fields and optional groups read NULL, or a group missing a required member,
// as absent, and pass every other error on. Declared defaults never fill NULLs.
//
//   auto folders = Select<ImportFolder>::all().where("\"projectId\" = ?", projectId).fetchAll(connection);
//   std::int64_t id = insert(connection, ImportFolder::Draft{.projectId = 1, .rootUrl = root});
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "Database/ColumnEncodings.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "Database/Row.h"
#include "Database/Statement.h"
#include "Database/TableDefinition.h"
#include "DatabaseTables/TableColumns.h"

namespace pelora {

// ---------------------------------------------------------------------------
// Reading

namespace detail {

// The column type a descriptor reads and binds: the field's value type, or
// its JSON text.
template <class D>
using StoredColumnType =
    std::conditional_t<D::form == ColumnForm::json, JSONColumn<typename D::ValueType>, typename D::ValueType>;

template <class D>
auto unwrapStoredFor(StoredColumnType<D>&& stored) {
  if constexpr (D::form == ColumnForm::json)
    return std::move(stored.value);
  else
    return std::move(stored);
}

// Reads one field into `record`; notes the first missing required column.
template <class D, class R>
void readDescriptor(RowReader& row, const D& descriptor, R& record, int& firstMissing);

template <class Group>
std::optional<Group> readGroupValue(RowReader& row);

template <class... Cases>
std::optional<std::variant<Cases...>> readEnumeration(RowReader& row, std::variant<Cases...>*, int& firstMissing) {
  // Every case's columns are read; the first complete case in declaration
  // order is the value.
  std::tuple<std::optional<Cases>...> cases{[&] {
    auto value = readGroupValue<Cases>(row);
    if (!value && firstMissing < 0) firstMissing = row.missingPosition();
    return value;
  }()...};
  std::optional<std::variant<Cases...>> chosen;
  std::apply(
      [&](auto&... candidate) {
        ((!chosen && candidate ? (void)chosen.emplace(std::move(*candidate)) : (void)0), ...);
      },
      cases);
  return chosen;
}

template <class D, class R>
void readDescriptor(RowReader& row, const D& descriptor, R& record, int& firstMissing) {
  auto& member = record.*(descriptor.member);
  auto noteMissing = [&] {
    if (firstMissing < 0) firstMissing = row.missingPosition();
  };
  if constexpr (requires { typename D::Enumeration; }) {
    int enumerationMissing = -1;
    auto value = readEnumeration(row, static_cast<typename D::Enumeration*>(nullptr), enumerationMissing);
    if constexpr (D::isOptional) {
      member = std::move(value);
    } else if (value) {
      member = std::move(*value);
    } else if (firstMissing < 0) {
      firstMissing = enumerationMissing;
    }
  } else if constexpr (requires { typename D::Group; }) {
    auto value = readGroupValue<typename D::Group>(row);
    if constexpr (D::isOptional) {
      member = std::move(value);
    } else if (value) {
      member = std::move(*value);
    } else {
      noteMissing();
    }
  } else {
    using Stored = StoredColumnType<D>;
    if constexpr (D::isOptional) {
      auto value = row.template readColumn<Stored>();
      if (value)
        member = unwrapStoredFor<D>(std::move(*value));
      else
        member = std::nullopt;
    } else {
      int position = row.position();
      auto value = row.template readColumn<Stored>();
      if (value) {
        member = unwrapStoredFor<D>(std::move(*value));
      } else if (firstMissing < 0) {
        firstMissing = position;
      }
    }
  }
}

template <class Group>
std::optional<Group> readGroupValue(RowReader& row) {
  Group record{};
  int firstMissing = -1;
  std::apply([&](const auto&... d) { (readDescriptor(row, d, record, firstMissing), ...); },
             tableDescriptors<Group>());
  if (firstMissing >= 0) {
    row.setMissingPosition(firstMissing);
    return std::nullopt;
  }
  return record;
}

}  // namespace detail

// Every column record (a table record, an insert form, a column group) reads
// from the next row-width columns of a result row.
template <class T>
  requires ColumnRecord<T>
struct RowDecoder<T> {
  static std::optional<T> decode(RowReader& row) { return detail::readGroupValue<T>(row); }
};

// ---------------------------------------------------------------------------
// Binding

namespace detail {

template <class T>
void bindRecordColumns(Statement& statement, int& index, const T& record);

template <class T>
void bindNullColumns(Statement& statement, int& index) {
  for (int i = 0; i < columnWidth<T>(); ++i) statement.bindNull(index++);
}

template <class D, class R>
void bindDescriptor(Statement& statement, int& index, const D& descriptor, const R& record) {
  const auto& member = record.*(descriptor.member);
  if constexpr (requires { typename D::Enumeration; }) {
    auto bindCases = [&](const typename D::Enumeration& value) {
      [&]<class... Cases>(const std::variant<Cases...>& v) {
        (
            [&] {
              if (const auto* active = std::get_if<Cases>(&v))
                bindRecordColumns(statement, index, *active);
              else
                bindNullColumns<Cases>(statement, index);
            }(),
            ...);
      }(value);
    };
    if constexpr (D::isOptional) {
      if (member)
        bindCases(*member);
      else
        for (int i = 0; i < D::width(); ++i) statement.bindNull(index++);
    } else {
      bindCases(member);
    }
  } else if constexpr (requires { typename D::Group; }) {
    if constexpr (D::isOptional) {
      if (member)
        bindRecordColumns(statement, index, *member);
      else
        bindNullColumns<typename D::Group>(statement, index);
    } else {
      bindRecordColumns(statement, index, member);
    }
  } else {
    auto bindValue = [&](const typename D::ValueType& value) {
      if constexpr (D::form == ColumnForm::json)
        statement.bindText(index, encodeColumnJSON(value));
      else
        statement.bind(index, value);
    };
    if constexpr (D::isOptional) {
      if (member)
        bindValue(*member);
      else
        statement.bindNull(index);
    } else {
      bindValue(member);
    }
    ++index;
  }
}

template <class T>
void bindRecordColumns(Statement& statement, int& index, const T& record) {
  std::apply([&](const auto&... d) { (bindDescriptor(statement, index, d, record), ...); },
             tableDescriptors<T>());
}

}  // namespace detail

// Binds every column of `record` (groups expanded) to the parameters from
// `firstIndex` on, in column order; answers the index after the last one.
// A value that cannot be encoded throws its EncodingError before the
// statement runs.
template <ColumnRecord T>
int bindColumns(Statement& statement, int firstIndex, const T& record) {
  int index = firstIndex;
  detail::bindRecordColumns(statement, index, record);
  return index;
}

// ---------------------------------------------------------------------------
// Selections

// The result columns of a record computed from other expressions (joins,
// computed columns): one SQL expression per column, in column order, group
// fields expanded in place. Values in the expressions are parameters ("?") of
// the statement that holds the selection. Decoding its rows is decoding the
// record's rows.
template <ColumnRecord T>
struct Selection {
  std::vector<std::string> allColumns;

  // One entry per field, in declaration order: one expression for a column,
  // as many as it has columns for a group. Any other shape is a programming
  // error (std::invalid_argument).
  explicit Selection(std::vector<std::vector<std::string>> fieldExpressions);
  // The record's own columns of the table or alias `source`.
  static Selection columnsOf(std::string_view source);

  // The expressions joined by ", ", for a SELECT list.
  std::string sql() const;

 private:
  Selection() = default;
};

namespace detail {
std::string joinColumnList(const std::vector<std::string>& expressions);
std::string qualifiedColumnList(std::string_view source, const std::vector<std::string>& columns);
[[noreturn]] void throwSelectionShape(std::string_view message);
}  // namespace detail

template <ColumnRecord T>
Selection<T>::Selection(std::vector<std::vector<std::string>> fieldExpressions) {
  constexpr auto descriptors = tableDescriptors<T>();
  if (fieldExpressions.size() != std::tuple_size_v<decltype(descriptors)>)
    detail::throwSelectionShape("a selection needs one expression per field");
  std::size_t field = 0;
  std::apply(
      [&](const auto&... d) {
        (
            [&] {
              if (fieldExpressions[field].size() != static_cast<std::size_t>(d.width()))
                detail::throwSelectionShape("a field's expressions do not match its columns");
              for (auto& expression : fieldExpressions[field]) allColumns.push_back(std::move(expression));
              ++field;
            }(),
            ...);
      },
      descriptors);
}

template <ColumnRecord T>
Selection<T> Selection<T>::columnsOf(std::string_view source) {
  Selection selection;
  for (const auto& column : TableColumns<T>::allColumns())
    selection.allColumns.push_back(quoteIdentifier(source) + "." + quoteIdentifier(column));
  return selection;
}

template <ColumnRecord T>
std::string Selection<T>::sql() const {
  return detail::joinColumnList(allColumns);
}

// ---------------------------------------------------------------------------
// Statements

// A value bound into a statement at a given parameter index.
using StatementArgument = std::function<void(Statement&, int)>;

template <class... Args>
std::vector<StatementArgument> statementArguments(const Args&... arguments) {
  return {StatementArgument([value = arguments](Statement& statement, int index) { statement.bind(index, value); })...};
}

// The default scope of a record: the whole table, or the condition it
// declares (`static constexpr std::string_view defaultScope`).
template <TableRecord T>
std::optional<std::string_view> defaultScopeOf() {
  if constexpr (requires { T::defaultScope; })
    return std::string_view(T::defaultScope);
  else
    return std::nullopt;
}

// A SELECT of a table record's table, within its default scope, reading rows
// as `Result` (the record itself, or one of its groups).
template <TableRecord T, ColumnRecord Result = T>
class Select {
 public:
  // Every row of the table within the default scope, every column in order.
  static Select all() {
    Select select;
    select.columns_ = detail::joinColumnList(quotedColumns<T>());
    if (auto scope = defaultScopeOf<T>()) select.conditions_.emplace_back(*scope);
    return select;
  }

  // Adds a condition (joined to the others by AND) with its arguments.
  template <class... Args>
  Select where(std::string condition, const Args&... arguments) const {
    Select copy = *this;
    copy.conditions_.push_back(std::move(condition));
    for (auto& argument : statementArguments(arguments...)) copy.arguments_.push_back(std::move(argument));
    return copy;
  }
  Select orderBy(std::string ordering) const {
    Select copy = *this;
    copy.ordering_ = std::move(ordering);
    return copy;
  }
  Select limit(std::int64_t count) const {
    Select copy = *this;
    copy.limit_ = count;
    return copy;
  }
  // The same rows, narrowed to the columns of one group of the record.
  template <class Group>
  Select<T, Group> selecting(Group T::*group) const {
    Select<T, Group> narrowed;
    narrowed.conditions_ = conditions_;
    narrowed.arguments_ = arguments_;
    narrowed.ordering_ = ordering_;
    narrowed.limit_ = limit_;
    bool found = false;
    std::apply(
        [&](const auto&... d) {
          (
              [&] {
                using D = std::decay_t<decltype(d)>;
                if constexpr (requires { typename D::Group; }) {
                  if constexpr (std::is_same_v<typename D::MemberType, Group>) {
                    if (d.member == group) found = true;
                  }
                }
              }(),
              ...);
        },
        tableDescriptors<T>());
    if (!found) detail::throwSelectionShape("the member is not a column group of the record");
    narrowed.columns_ = detail::joinColumnList(quotedColumns<Group>());
    return narrowed;
  }

  std::string sql() const;
  std::vector<Result> fetchAll(Connection& connection) const;
  std::optional<Result> fetchOne(Connection& connection) const;
  std::int64_t fetchCount(Connection& connection) const;

 private:
  template <TableRecord, ColumnRecord>
  friend class Select;

  template <class C>
  static std::vector<std::string> quotedColumns() {
    std::vector<std::string> out;
    for (const auto& column : TableColumns<C>::allColumns()) out.push_back(quoteIdentifier(column));
    return out;
  }
  std::string fromAndConditions() const;
  void bindArguments(Statement& statement) const {
    int index = 0;
    for (const auto& argument : arguments_) argument(statement, ++index);
  }

  std::string columns_;
  std::vector<std::string> conditions_;
  std::vector<StatementArgument> arguments_;
  std::string ordering_;
  std::optional<std::int64_t> limit_;
};

namespace detail {
std::string whereClause(const std::vector<std::string>& conditions);
}

template <TableRecord T, ColumnRecord Result>
std::string Select<T, Result>::fromAndConditions() const {
  std::string sql = " FROM " + quoteIdentifier(T::tableName) + detail::whereClause(conditions_);
  if (!ordering_.empty()) sql += " ORDER BY " + ordering_;
  if (limit_) sql += " LIMIT " + std::to_string(*limit_);
  return sql;
}

template <TableRecord T, ColumnRecord Result>
std::string Select<T, Result>::sql() const {
  return "SELECT " + columns_ + fromAndConditions();
}

template <TableRecord T, ColumnRecord Result>
std::vector<Result> Select<T, Result>::fetchAll(Connection& connection) const {
  auto statement = connection.cachedStatement(sql());
  bindArguments(*statement);
  RowReader row(*statement);
  std::vector<Result> values;
  while (statement->step()) values.push_back(row.template decodeRow<Result>());
  return values;
}

template <TableRecord T, ColumnRecord Result>
std::optional<Result> Select<T, Result>::fetchOne(Connection& connection) const {
  Select one = limit_ ? *this : limit(1);
  auto statement = connection.cachedStatement(one.sql());
  one.bindArguments(*statement);
  if (!statement->step()) return std::nullopt;
  RowReader row(*statement);
  return row.template decodeRow<Result>();
}

template <TableRecord T, ColumnRecord Result>
std::int64_t Select<T, Result>::fetchCount(Connection& connection) const {
  auto statement = connection.cachedStatement("SELECT count(*) FROM (SELECT 1" + fromAndConditions() + ")");
  bindArguments(*statement);
  statement->step();
  return statement->columnInteger(0);
}

namespace detail {
std::string insertSQL(std::string_view table, const std::vector<std::string>& columns);
std::string updateSQL(std::string_view table, const std::vector<std::string>& columns, std::string_view key,
                      std::optional<std::string_view> scope);
std::string deleteSQL(std::string_view table, std::string_view key, std::optional<std::string_view> scope);
std::string quotedColumnList(const std::vector<std::string>& columns);
[[noreturn]] void throwNoReturnedRow(std::string_view table);

template <TableRecord T>
std::string_view requiredPrimaryKey() {
  constexpr auto key = TableColumns<T>::primaryKey();
  static_assert(key.has_value(), "the table declares no primary key");
  return *key;
}
}  // namespace detail

// Inserts a record or an insert form: every column, in column order; an
// insert form without a key binds NULL to it and the database assigns the
// next row id (or the column's default, where its NOT NULL conflict clause
// replaces a NULL). Answers the row id of the new row.
template <TableRecord T>
std::int64_t insert(Connection& connection, const T& value) {
  auto statement = connection.cachedStatement(detail::insertSQL(T::tableName, TableColumns<T>::allColumns()));
  bindColumns(*statement, 1, value);
  statement->execute();
  return connection.lastInsertedRowID();
}

// The full record of an insert form: its `Record` member type, else itself.
template <class T>
struct StoredRecordOf {
  using type = T;
};
template <class T>
  requires requires { typename T::Record; }
struct StoredRecordOf<T> {
  using type = typename T::Record;
};

// Inserts like `insert` and reads the stored row back, every column in
// column order (INSERT ... RETURNING), as the full record: the key and every
// default the database filled in are those it stored.
template <TableRecord T, ColumnRecord Result = typename StoredRecordOf<T>::type>
Result insertReturning(Connection& connection, const T& value) {
  const auto& columns = TableColumns<T>::allColumns();
  auto statement = connection.cachedStatement(detail::insertSQL(T::tableName, columns) + " RETURNING " +
                                              detail::quotedColumnList(TableColumns<Result>::allColumns()));
  bindColumns(*statement, 1, value);
  if (!statement->step()) detail::throwNoReturnedRow(T::tableName);
  RowReader row(*statement);
  Result stored = row.template decodeRow<Result>();
  while (statement->step()) {
  }
  return stored;
}

namespace detail {
// Calls `body(descriptor)` for each plain column of `T` that is (or is not)
// its primary key.
template <class T, bool key, class F>
void forEachKeyColumn(F&& body) {
  static constexpr auto descriptors = tableDescriptors<T>();
  std::apply(
      [&](const auto&... d) {
        (
            [&] {
              using D = std::decay_t<decltype(d)>;
              if constexpr (D::isGroup) {
                if constexpr (!key) body(d);
              } else {
                if (d.isPrimaryKey == key) body(d);
              }
            }(),
            ...);
      },
      descriptors);
}
}  // namespace detail

// Writes every column of a keyed record to the row with its key, within the
// default scope. Answers whether a row was changed.
template <TableRecord T>
bool update(Connection& connection, const T& record) {
  const auto& columns = TableColumns<T>::allColumns();
  std::string_view key = detail::requiredPrimaryKey<T>();
  std::vector<std::string> assigned;
  for (const auto& column : columns)
    if (column != key) assigned.push_back(column);
  auto statement = connection.cachedStatement(detail::updateSQL(T::tableName, assigned, key, defaultScopeOf<T>()));
  // Every column but the key, then the key (a plain column of the record).
  int index = 1;
  detail::forEachKeyColumn<T, false>([&](const auto& d) { detail::bindDescriptor(*statement, index, d, record); });
  detail::forEachKeyColumn<T, true>([&](const auto& d) { detail::bindDescriptor(*statement, index, d, record); });
  statement->execute();
  return connection.changesCount() > 0;
}

// Deletes the row with the key (of the key column's type: a row id, a tagged
// UUID...), within the default scope. Answers whether a row was deleted.
template <TableRecord T, class Key>
bool deleteByKey(Connection& connection, const Key& key) {
  auto statement = connection.cachedStatement(
      detail::deleteSQL(T::tableName, detail::requiredPrimaryKey<T>(), defaultScopeOf<T>()));
  statement->bind(1, key);
  statement->execute();
  return connection.changesCount() > 0;
}

// The row with the key, within the default scope; nothing when there is none.
template <TableRecord T, class Key>
std::optional<T> findByKey(Connection& connection, const Key& key) {
  return Select<T>::all()
      .where(quoteIdentifier(detail::requiredPrimaryKey<T>()) + " = ?", key)
      .fetchOne(connection);
}

}  // namespace pelora
