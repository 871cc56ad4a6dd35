// The version stamp of an edit or a look, the client that makes fresh
// stamps, the pair of stamps behind one photo's rendering, and the
// number-key shortcut of a look.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "Database/ValueColumns.h"
#include "DatabaseTables/SQLFragment.h"

namespace pelora {

// Stored as its integer; JSON: the number. 0 is the declared default of the
// tables that hold one. Text form "v42".
struct EditVersion {
  std::uint64_t rawValue = 0;
  PELORA_SINGLE_VALUE(EditVersion, rawValue)
  friend auto operator<=>(const EditVersion&, const EditVersion&) = default;

  std::string text() const { return "v" + std::to_string(rawValue); }
};

// Makes fresh stamps; callable from any thread. Writers call it once per
// statement and bind the result, so every row of the statement gets it.
// Live: whole nanoseconds since 2001-01-01 00:00:00 UTC by the system clock
// (0 before that date, the largest stamp past 2^64 ns). Preview: 1, 2, 3, ...
// counted by each made value on its own. Test: always 0, silently.
struct EditVersionGenerator {
  std::function<EditVersion()> generate;
  EditVersion operator()() const { return generate(); }

  static constexpr std::string_view dependencyName = "EditVersionGenerator";
  static EditVersionGenerator liveValue();
  static EditVersionGenerator previewValue();
  static EditVersionGenerator testValue();

  // The live stamp of a clock reading, in seconds since the reference date.
  static EditVersion stamp(double secondsSinceReferenceDate);
};

// editVersion = a fresh stamp, taken now from the EditVersionGenerator in
// effect and bound, so every row of the statement gets the same one. Edits
// and looks apply it as ProjectEdit::stampNewEditVersion and
// ProjectLook::stampNewEditVersion.
SQLAssignment stampNewEditVersion();

// The stamps of a photo's edit and of the look it refers to.
// Text form "[item: v5, look: nil]".
struct ResolvedEditVersion {
  EditVersion itemEditVersion;
  std::optional<EditVersion> lookEditVersion;

  bool operator==(const ResolvedEditVersion&) const = default;
  std::string text() const;
};

// Whether `a` is an older rendering than `b`: the item stamps decide when
// neither has a look; with one look, a's item stamp is at most b's; with two,
// either stamp of a is smaller. This is not a strict weak order ((5, none)
// and (5, 3) are each before the other), so it is offered as a named test,
// never as operator< for sorting or keying.
bool isOrderedBefore(const ResolvedEditVersion& a, const ResolvedEditVersion& b);

// The number key 1 to 9 that applies a look; stored as that integer.
enum class LookShortcut { one = 1, two, three, four, five, six, seven, eight, nine };
PELORA_ENUM_RAW_VALUES(LookShortcut, {one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 5}, {six, 6}, {seven, 7},
                       {eight, 8}, {nine, 9})

}  // namespace pelora

template <>
struct std::hash<pelora::EditVersion> {
  std::size_t operator()(const pelora::EditVersion& v) const noexcept { return std::hash<std::uint64_t>{}(v.rawValue); }
};
template <>
struct std::hash<pelora::ResolvedEditVersion> {
  std::size_t operator()(const pelora::ResolvedEditVersion& v) const noexcept {
    std::size_t h = std::hash<std::uint64_t>{}(v.itemEditVersion.rawValue);
    auto mix = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(v.lookEditVersion.has_value() ? 1 : 0);
    if (v.lookEditVersion) mix(std::hash<std::uint64_t>{}(v.lookEditVersion->rawValue));
    return h;
  }
};

PELORA_SINGLE_VALUE_COLUMN(pelora::EditVersion);
PELORA_INTEGER_ENUM_COLUMN(pelora::LookShortcut);
