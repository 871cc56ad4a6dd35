/*
 * Pins the exact text that dumping and diffing give for values described by the PELORA macros. The
 * types build one nested state with records, an enum, optionals, an identified array and a variant
 * of cases; the first test prints it on one line, the second changes a copy and reads the list of
 * differences.
 */
#include <gtest/gtest.h>

#include "Dumping/Dump.h"

namespace pelora {
namespace {

enum class Mode { clip, blend };
PELORA_ENUM_TEXTS(Mode, {clip, "clip"}, {blend, "blend"})

struct Inner {
  double amount = 0;
  std::optional<int> count;
  PELORA_RECORD(Inner, amount, count)
};

struct Row {
  int id = 0;
  std::string name;
  PELORA_RECORD(Row, id, name)
};

struct Loaded {
  int value = 0;
  PELORA_CASE(Loaded, "loaded", value)
};
struct Reset {
  PELORA_EMPTY_CASE(Reset, "reset")
};
using Action = std::variant<Loaded, Reset>;

struct State {
  Inner inner;
  Mode mode = Mode::clip;
  IdentifiedArray<Row> rows;
  std::optional<Inner> sheet;
  Action last = Reset{};
  PELORA_RECORD(State, inner, mode, rows, sheet, last)
};

TEST(DumpTests, DumpsRecordsEnumsCasesAndContainersOnOneLine) {
  State state;
  state.inner.amount = 1;
  // The quote inside the name must come out with a backslash before it.
  state.rows.append(Row{1, "a\"b"});
  state.last = Loaded{3};
  EXPECT_EQ(dumpValue(state),
            "State(inner: Inner(amount: 1.0, count: nil), mode: .clip, rows: [Row(id: 1, name: \"a\\\"b\")], "
            "sheet: nil, last: .loaded(value: 3))");
  EXPECT_EQ(dumpValue(Action(Reset{})), ".reset");
}

TEST(DumpTests, DiffNamesEachChangedLeafByItsPath) {
  State expected;
  expected.rows.append(Row{1, "a"});
  expected.rows.append(Row{2, "b"});
  State actual = expected;
  actual.inner.count = 4;
  // Rows are matched by id, not position, so this change is reported under rows[id: 2].
  actual.rows.find(2)->name = "c";
  actual.rows.append(Row{3, "d"});
  actual.mode = Mode::blend;
  auto lines = diffValues(expected, actual);
  // The lines follow the order of the record's fields, not of the changes above: mode was changed
  // last but comes second.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "inner.count: nil \u2192 4");
  EXPECT_EQ(lines[1], "mode: .clip \u2192 .blend");
  EXPECT_EQ(lines[2], "rows[id: 2].name: \"b\" \u2192 \"c\"");
  EXPECT_EQ(lines[3], "rows[id: 3]: (absent) \u2192 Row(id: 3, name: \"d\")");
  EXPECT_TRUE(diffValues(expected, expected).empty());
}

}  // namespace
}  // namespace pelora
