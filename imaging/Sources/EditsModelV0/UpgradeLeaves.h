// The one rule by which every version-0 leaf becomes a setting of the
// current edit model: the leaf's value goes into the control's value, the
// leaf's `branch` becomes the control's `isEnabled`, copied and never
// inverted. The control's other fields (a range, a version) keep what the
// current default gave them.
#pragma once

#include <optional>

#include "Coding/Coding.h"
#include "EditsModel/Control.h"
#include "EditsModelV0/DocumentShapes.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora::v0 {

// {amount, branch} into a Control of a setting with an `amount`.
template <class Setting, class Leaf>
void upgradeLeaf(Control<Setting>& control, const AmountRecord<Leaf>& leaf) {
  control.value.amount = leaf.amount;
  control.isEnabled = leaf.branch;
}

// {isOn, branch} into a Control of a switch.
template <class Setting, class Leaf>
void upgradeLeaf(Control<Setting>& control, const OnOffRecord<Leaf>& leaf) {
  control.value.isOn = leaf.isOn;
  control.isEnabled = leaf.branch;
}

// {selection, branch} into a Control of a choice. The two models name their
// options alike, so the case is matched by its raw text.
template <class Setting, class Leaf, class Option>
void upgradeLeaf(Control<Setting>& control, const OptionRecord<Leaf, Option>& leaf) {
  using CurrentOption = decltype(control.value.selection);
  if (auto selection = enumFromText<CurrentOption>(enumText(leaf.selection)))
    control.value.selection = *selection;
  else
    reportIssue("A version-0 option has no current counterpart; the default is kept.");
  control.isEnabled = leaf.branch;
}

}  // namespace pelora::v0
