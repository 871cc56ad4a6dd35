/*
 * Folds the settings form's actions into its state and converts that state from and to a
 * TransferSettings value. Destinations are added and removed through OrderedRootURLs, which
 * compares roots by their raw text and keeps the order of insertion. The reducer's branches change
 * the state in place and end in an empty effect, except the reveal, which leaves the state alone
 * and returns an effect that calls the file manager dependency.
 */
#include "TransferFeature/TransferSettingsFeature.h"

#include <algorithm>

#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

namespace {

using TransferSettingsAction = TransferSettingsFeature::Action;

bool sameRoot(const RootURL& a, const RootURL& b) { return a.rawValue() == b.rawValue(); }

}  // namespace

// Goes through insert so that repeats drop out: A, B, A becomes A, B.
OrderedRootURLs::OrderedRootURLs(const std::vector<RootURL>& roots) {
  for (const auto& root : roots) insert(root);
}

bool OrderedRootURLs::contains(const RootURL& root) const {
  return std::any_of(members.begin(), members.end(), [&](const RootURL& m) { return sameRoot(m, root); });
}

bool OrderedRootURLs::insert(const RootURL& root) {
  if (contains(root)) return false;
  members.push_back(root);
  return true;
}

void OrderedRootURLs::erase(const RootURL& root) {
  std::erase_if(members, [&](const RootURL& m) { return sameRoot(m, root); });
}

// isChoosingDestination keeps its default of false, so a form filled from existing settings does
// not start with the folder dialog open.
TransferSettingsFeature::State::State(const TransferSettings& settings)
    : templateText(settings.templateValue.rawValue),
      copiedFilePolicy(settings.copiedFilePolicy),
      rootURLs(settings.destinations),
      existingFilePolicy(settings.existingFilePolicy) {}

// Undoes the constructor above: settings put in come back the same, except that repeated
// destinations are reduced to their first.
TransferSettings TransferSettingsFeature::State::settings() const {
  return {rootURLs.elements(), TransferPathTemplate{templateText}, copiedFilePolicy, existingFilePolicy};
}

Effect<TransferSettingsAction> TransferSettingsFeature::reduce(State& state, const TransferSettingsAction& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<TransferSettingsAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, copiedFilePolicyChanged>) {
          state.copiedFilePolicy = a.policy;
        } else if constexpr (std::is_same_v<A, existingFilePolicyChanged>) {
          state.existingFilePolicy = a.policy;
        } else if constexpr (std::is_same_v<A, templateTextChanged>) {
          state.templateText = a.text;
        } else if constexpr (std::is_same_v<A, addDestinationButtonTapped>) {
          state.isChoosingDestination = true;
        } else if constexpr (std::is_same_v<A, isChoosingDestination>) {
          state.isChoosingDestination = a.value;
        } else if constexpr (std::is_same_v<A, fileImporterCancelled>) {
          state.isChoosingDestination = false;
        } else if constexpr (std::is_same_v<A, fileImporterResponse>) {
          // The dialog's closing, not its answer, clears the flag.
          if (a.result.error) {
            reportIssue("file importer: " + *a.result.error);
          } else {
            // A URL that gives no root is skipped without stopping the loop, and a folder already
            // listed keeps its place, so insert's answer is not needed here.
            for (const auto& url : a.result.urls)
              if (auto root = RootURL::fromRawValue(url.absoluteString())) state.rootURLs.insert(*root);
          }
        } else if constexpr (std::is_same_v<A, removeDestinationTapped>) {
          state.rootURLs.erase(a.root);
        } else if constexpr (std::is_same_v<A, revealInFileManagerButtonTapped>) {
          // The URL is computed now and captured by value, because the effect may run after the
          // action it came from is gone.
          return Effect<TransferSettingsAction>::run([url = a.root.url()](Send<TransferSettingsAction>) { dependency<RevealInFileManagerKey>()(url); });
        }
        return {};
      },
      static_cast<const TransferSettingsAction::variant&>(action));
}

PELORA_ACTION_DEFINITION(TransferSettingsFeature)
PELORA_STATE_DEFINITION(TransferSettingsFeature)

}  // namespace pelora
