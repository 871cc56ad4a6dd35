#include "DetailEditorFeature/EditList/CommittedEdits.h"

#include <typeinfo>

#include "Dumping/Dump.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

CommittedEdits CommittedEdits::of(const std::optional<ResolvedPhoto>& photo) {
  if (!photo) return {};
  return {photo->balanceComponent.values, photo->inputComponent, photo->intermediateComponent,
          photo->formationComponent};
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
