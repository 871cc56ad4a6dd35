// The photo editor panel's writes to the project database. Each acts on the
// current edits of the primary images of the photos in a working-set scope
// (the targeted photos), runs on the given writer in one transaction as one
// named undo step, and confirms itself with a toast that names the photos it
// changed (none when it changed none). A cancellation is dropped silently;
// any other failure is reported as a runtime issue, rolled back, and shows
// no toast. They are called from the panel's reducer on the main thread and
// return at once: each is a queued step (UndoEngine::queue), so one the
// database refuses for the moment (a full disk, another program's lock)
// waits and is written later instead of being lost.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BalanceModel/BalanceConfigs.h"
#include "EditingComponents/EditingScope.h"
#include "ProjectModel/LooksList.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

class Database;
struct ToastClient;

namespace photoEditorPanelWrites {

// What a "Set Look" changed: the photos, and the look of the first changed
// row (none: the base look) with its name.
struct SetLookResult {
  std::set<std::int64_t> itemIds;
  std::optional<std::int64_t> lookId;
  std::optional<std::string> lookName;
  bool operator==(const SetLookResult&) const = default;
};

// "Set Look": the targeted edits take `lookId` (none: the base look), lose
// any formation of their own and get a fresh edit version. With `toggle`,
// when every edit (whatever its status) of the targeted photos' primary
// images carries `lookId` already, they all take the base look instead; the
// test is made once, before any row changes. The toast: the look and its
// name ("Look" without one), or the base look. `written` gets what changed,
// none on failure.
void setLook(const ToastClient& toasts, WorkingSetScope scope, std::optional<std::int64_t> lookId, bool toggle,
             std::function<void(const std::optional<SetLookResult>&)> written = {});

// "Step Balance": the adjustment of every targeted edit one step up or down
// from its own value (or its default), held to its range, with a fresh edit
// version. No toast. `written` gets whether the write went through.
void stepBalance(WorkingSetScope scope, BalanceID id, const BalanceConfigs& configs, BalanceDirection direction,
                 BalanceModifier modifier, std::function<void(bool)> written = {});

// "Reset Adjustments": the columns of `scopes` back to their defaults, with
// a fresh edit version; the toast names the scopes. `written` gets the
// photos changed, none on failure.
void resetAdjustments(const ToastClient& toasts, const EditingScopes& scopes, WorkingSetScope scope,
                      std::function<void(const std::optional<std::set<std::int64_t>>&)> written = {});

// The targets the look navigation walks through: the shortcut looks in key
// order, the base look (none), then the other looks in list order. Never
// empty.
std::vector<std::optional<std::int64_t>> lookCycle(const LooksList::Value& looks);

// The entry after (before) the look of the first targeted edit in `cycle`,
// wrapping around; the first (last) entry when there is no targeted edit or
// its look is not in the cycle. A read, unless `queued` holds the look that
// a queued "Set Look" not yet stored gives the targeted edits: then that one
// is the current look. None when the read failed (the failure is reported, a
// cancellation silently).
struct LookStep {
  std::optional<std::int64_t> lookId;
  bool operator==(const LookStep&) const = default;
};
std::optional<LookStep> nextLook(const Database& database, WorkingSetScope scope,
                                 const std::vector<std::optional<std::int64_t>>& cycle,
                                 const std::optional<std::optional<std::int64_t>>& queued = std::nullopt);
std::optional<LookStep> previousLook(const Database& database, WorkingSetScope scope,
                                     const std::vector<std::optional<std::int64_t>>& cycle,
                                     const std::optional<std::optional<std::int64_t>>& queued = std::nullopt);

}  // namespace photoEditorPanelWrites

}  // namespace pelora
