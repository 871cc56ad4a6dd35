#include "DetailEditorFeature/EditList/CommittedEdits.h"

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
  const int changed = balanceChanged + inputChanged + intermediateChanged + formationChanged;
  if (changed != 1) return "Adjust Edits";
  if (balanceChanged) return "Adjust Balance";
  if (inputChanged) return "Adjust Input";
  if (intermediateChanged) return "Adjust Effects";
  return "Adjust Look";
}

void CommittedEdits::peloraDump(std::string& out, const CommittedEdits& edits) {
  out += shortTypeName(typeid(CommittedEdits));
  detail::dumpFields(out, edits);
}

void CommittedEdits::peloraDiff(std::vector<std::string>& lines, const std::string& path,
                                const CommittedEdits& expected, const CommittedEdits& actual) {
  const auto before = lines.size();
  detail::diffFields(lines, path, expected, actual);
  if (lines.size() == before && !(expected == actual))
    detail::appendDiffLine(lines, path, dumpValue(expected), dumpValue(actual));
}

}  // namespace pelora
