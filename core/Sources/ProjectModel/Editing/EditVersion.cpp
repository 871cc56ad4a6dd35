/*
 * Turns clock readings into edit stamps and compares the stamp pairs of two renderings.
 * stampNewEditVersion takes one stamp from the generator in effect and binds it into an
 * assignment, so that generator decides between clock, counter and constant. isOrderedBefore works
 * on finished stamps and calls no generator.
 */
#include "ProjectModel/Editing/EditVersion.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "Coding/Date.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

EditVersion EditVersionGenerator::stamp(double secondsSinceReferenceDate) {
  double nanoseconds = secondsSinceReferenceDate * 1e9;
  // 2^64 is exactly representable; anything at or past it has no uint64 form.
  constexpr double limit = 18446744073709551616.0;
  if (!(nanoseconds > 0)) return EditVersion{0};  // before the reference date, or NaN
  if (nanoseconds >= limit) return EditVersion{std::numeric_limits<std::uint64_t>::max()};
  return EditVersion{static_cast<std::uint64_t>(nanoseconds)};
}

EditVersionGenerator EditVersionGenerator::liveValue() {
  return {[] { return stamp(Date::now().secondsSinceReferenceDate); }};
}

EditVersionGenerator EditVersionGenerator::previewValue() {
  struct Count {
    std::mutex lock;
    std::uint64_t next = 1;
  };
  // Shared because copying a std::function copies its callable: copies of one generator continue
  // the same count, and the mutex itself cannot be copied.
  auto count = std::make_shared<Count>();
  return {[count] {
    std::lock_guard guard(count->lock);
    return EditVersion{count->next++};
  }};
}

EditVersionGenerator EditVersionGenerator::testValue() {
  return {[] { return EditVersion{0}; }};
}

SQLAssignment stampNewEditVersion() {
  EditVersion stamp = dependency<EditVersionGenerator>().generate();
  // SQLite integers are signed, so stamps from 2^63 up are stored as negative numbers; the largest
  // becomes -1.
  return assign("editVersion", SQLFragment::value(static_cast<std::int64_t>(stamp.rawValue)));
}

std::string ResolvedEditVersion::text() const {
  return "[item: " + itemEditVersion.text() + ", look: " + (lookEditVersion ? lookEditVersion->text() : "nil") + "]";
}

bool isOrderedBefore(const ResolvedEditVersion& a, const ResolvedEditVersion& b) {
  if (!a.lookEditVersion && !b.lookEditVersion) return a.itemEditVersion < b.itemEditVersion;
  if (!a.lookEditVersion || !b.lookEditVersion) return a.itemEditVersion <= b.itemEditVersion;
  // Two pairs can each be before the other: (5, 3) precedes (6, 1) by item stamp, and (6, 1)
  // precedes (5, 3) by look stamp.
  return a.itemEditVersion < b.itemEditVersion || *a.lookEditVersion < *b.lookEditVersion;
}

}  // namespace pelora
