/*
 * Turns the tap on the confirm button into a message for the parent, and words the screen's two
 * sentences from the policy. The state itself is only read.
 */
#include "ProjectStorageFeature/ConfirmOpenFeature.h"

namespace pelora {

Effect<ConfirmOpenFeature::Action> ConfirmOpenFeature::reduce(State& state, const Action& action) const {
  if (std::holds_alternative<openAnywayTapped>(action))
    return Effect<Action>::send(delegate{Delegate::confirmed{state.inspectedStorage, state.policy}});
  // The delegate action passes through here as well and needs nothing more; it is meant for the
  // parent.
  return {};
}

std::optional<std::string> ConfirmOpenFeature::channelSentence(const ProjectOpenPolicy& policy) {
  const auto* change = std::get_if<ProjectOpenPolicy::ConfirmChannelChange>(&policy.value);
  // Any other kind of policy yields null, and so no sentence.
  if (!change) return std::nullopt;
  return "This project was last opened in a __" + std::string(enumText(change->from)) +
         " build__ but you are currently running a __" + std::string(enumText(change->to)) + " build__.";
}

std::optional<std::string> ConfirmOpenFeature::compatibilitySentence(const ProjectOpenPolicy& policy) {
  const auto* change = std::get_if<ProjectOpenPolicy::ConfirmChannelChange>(&policy.value);
  // Coming from a dev build there is no warning, though channelSentence still names both channels.
  if (!change || change->from == ReleaseChannel::dev) return std::nullopt;
  return "If this " + std::string(enumText(change->to)) + " build updates the project's database, " +
         std::string(enumText(change->from)) + " builds of Pelora may no longer be able to open it.";
}

PELORA_ACTION_DEFINITION(ConfirmOpenFeature)
PELORA_STATE_DEFINITION(ConfirmOpenFeature)

}  // namespace pelora
