// The four components of a photo's edit that the layer editors write: the
// balance values, the input, the photo's own graphs and its own formation.
// An absent component is one the photo's edit does not have; it is never
// written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BalanceModel/BalanceValues.h"
#include "Coding/Coding.h"
#include "DetailEditorFeature/EditList/EditValueDumps.h"
#include "EditingComponents/EditComponents.h"
#include "EditingComponents/LookComponent.h"

namespace pelora {

struct ResolvedPhoto;

struct CommittedEdits {
  std::optional<BalanceValues> balance;
  std::optional<InputComponent> input;
  std::optional<IntermediateComponent> intermediate;
  std::optional<FormationComponent> formation;

  // The balance values, input, graphs and own formation of the photo; all
  // four absent without a photo.
  static CommittedEdits of(const std::optional<ResolvedPhoto>& photo);

  // The name of the undo step that writes these edits over `since`, by the
  // fields that differ (an absent and a present field differ): "Adjust
  // Balance", "Adjust Input", "Adjust Effects" (the graphs) or "Adjust Look"
  // (the formation) for one, "Adjust Edits" for two or more. Equal edits
  // have no step: this is never asked for them.
  std::string undoActionName(const CommittedEdits& since) const;

  // These edits, made over `base`, carried onto `theirs`, another reading
  // of the same edit made since `base`: a three-way merge, value by value
  // down through the records of each component (an optional present on all
  // three sides is merged within). Where only one side changed a value from
  // `base`, that side's value; where both changed a single value (a
  // number, a switch, a choice), these edits'; where both changed a list
  // (a graph's nodes), `theirs`. Equal to `theirs` when these edits are
  // `base`, and to these edits when `theirs` is `base`.
  CommittedEdits rebased(const CommittedEdits& base, const CommittedEdits& theirs) const;

  // Compiled once (CommittedEdits.cpp), as the dumps are: left implicit, the
  // copies, moves, destruction and equality of every component and tool are
  // compiled again in each unit that copies or compares the edits.
  CommittedEdits();
  CommittedEdits(const CommittedEdits&);
  CommittedEdits(CommittedEdits&&) noexcept;
  CommittedEdits& operator=(const CommittedEdits&);
  CommittedEdits& operator=(CommittedEdits&&) noexcept;
  ~CommittedEdits();
  friend bool operator==(const CommittedEdits&, const CommittedEdits&);

  PELORA_FIELDS(CommittedEdits, balance, input, intermediate, formation)
  // Dumped and diffed as a record, but compiled once (CommittedEdits.cpp):
  // the dumps of every component and tool, which the layer editors' state,
  // actions and snapshots would each compile again.
  static void peloraDump(std::string& out, const CommittedEdits& edits);
  static void peloraDiff(std::vector<std::string>& lines, const std::string& path, const CommittedEdits& expected,
                         const CommittedEdits& actual);
};

}  // namespace pelora
