/*
 * Takes the editable components out of a photo, names the undo step for a change in them, and
 * merges two sets of changes that began from the same state. The merge is recursive: it descends
 * through optionals and records until it meets a value that at most one side changed, or one it
 * does not split further.
 */
#include "DetailEditorFeature/EditList/CommittedEdits.h"

#include <optional>
#include <tuple>
#include <type_traits>
#include <typeinfo>

#include "Dumping/Dump.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

CommittedEdits::CommittedEdits() = default;
CommittedEdits::CommittedEdits(const CommittedEdits&) = default;
CommittedEdits::CommittedEdits(CommittedEdits&&) noexcept = default;
CommittedEdits& CommittedEdits::operator=(const CommittedEdits&) = default;
CommittedEdits& CommittedEdits::operator=(CommittedEdits&&) noexcept = default;
CommittedEdits::~CommittedEdits() = default;
bool operator==(const CommittedEdits&, const CommittedEdits&) = default;

CommittedEdits CommittedEdits::of(const std::optional<ResolvedPhoto>& photo) {
  CommittedEdits edits;
  if (!photo) return edits;
  edits.balance = photo->balanceComponent.values;
  edits.input = photo->inputComponent;
  edits.intermediate = photo->intermediateComponent;
  edits.formation = photo->formationComponent;
  return edits;
}

std::string CommittedEdits::undoActionName(const CommittedEdits& since) const {
  const bool balanceChanged = !(balance == since.balance);
  const bool inputChanged = !(input == since.input);
  const bool intermediateChanged = !(intermediate == since.intermediate);
  const bool formationChanged = !(formation == since.formation);
  // Each flag adds 0 or 1: balance and formation both changed give 2, hence the general name. Past
  // the next line exactly one flag is set, so the last return needs no test.
  const int changed = balanceChanged + inputChanged + intermediateChanged + formationChanged;
  if (changed != 1) return "Adjust Edits";
  if (balanceChanged) return "Adjust Balance";
  if (inputChanged) return "Adjust Input";
  if (intermediateChanged) return "Adjust Effects";
  return "Adjust Look";
}

namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A string also has begin and end; without the exclusion, one changed on both sides would be taken
// from theirs instead of mine.
template <class T>
concept IsCollection = !std::is_same_v<T, std::string> && requires(const T& value) {
  value.begin();
  value.end();
};

template <class T>
T merged(const T& base, const T& mine, const T& theirs) {
  // With base 1, mine 1 and theirs 3 the result is 3; with mine 2 and theirs 1 it is 2. With mine
  // 2 and theirs 3 neither test settles it, and the type decides below: a plain number gives 2.
  if (mine == base) return theirs;
  if (theirs == base || theirs == mine) return mine;
  if constexpr (IsOptional<T>::value) {
    // If any side is absent there is nothing to descend into, so mine wins whole: a value removed
    // here stays removed even if theirs changed it.
    if (base && mine && theirs) return T(merged(*base, *mine, *theirs));
    return mine;
  } else if constexpr (CodingRecord<T>) {
    // Members outside the coded field list are not merged and keep the value from theirs.
    T out = theirs;
    std::apply(
        [&](const auto&... fields) {
          ((out.*(fields.member) = merged(base.*(fields.member), mine.*(fields.member), theirs.*(fields.member))),
           ...);
        },
        detail::fieldsOf<T>());
    return out;
  } else if constexpr (IsCollection<T>) {
    // A list both sides changed (a graph's nodes: one side may have taken
    // away the node the other changed): the other reading's.
    return theirs;
  } else {
    // A single value both sides changed: these edits'.
    return mine;
  }
}

}  // namespace

CommittedEdits CommittedEdits::rebased(const CommittedEdits& base, const CommittedEdits& theirs) const {
  CommittedEdits out;
  out.balance = merged(base.balance, balance, theirs.balance);
  out.input = merged(base.input, input, theirs.input);
  out.intermediate = merged(base.intermediate, intermediate, theirs.intermediate);
  out.formation = merged(base.formation, formation, theirs.formation);
  return out;
}

void CommittedEdits::peloraDump(std::string& out, const CommittedEdits& edits) {
  out += shortTypeName(typeid(CommittedEdits));
  detail::dumpFields(out, edits);
}

void CommittedEdits::peloraDiff(std::vector<std::string>& lines, const std::string& path,
                                const CommittedEdits& expected, const CommittedEdits& actual) {
  const auto before = lines.size();
  detail::diffFields(lines, path, expected, actual);
  // Unequal edits whose fields produced no line are reported here as a whole, with both values
  // dumped.
  if (lines.size() == before && !(expected == actual))
    detail::appendDiffLine(lines, path, dumpValue(expected), dumpValue(actual));
}

}  // namespace pelora
