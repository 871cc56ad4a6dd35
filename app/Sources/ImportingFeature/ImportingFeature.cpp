#include "ImportingFeature/ImportingFeature.h"

#include <algorithm>

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

Effect<ImportingFeature::Action> reduceOwn(ImportingFeature::State&, const ImportingFeature::Action& action) {
  const auto* processor = std::get_if<ImportingFeature::processor>(&action);
  if (!processor) return {};
  const auto* delegate = std::get_if<ImportProcessorFeature::delegate>(&processor->action);
  if (!delegate) return {};
  const auto& begin = std::get<ImportProcessorFeature::Delegate::didBeginImporting>(delegate->message.value);
  return Effect<ImportingFeature::Action>::send(ImportingFeature::delegate{ImportingFeature::Delegate{
      ImportingFeature::Delegate::didBeginImporting{begin.sidebarItemId, begin.projectItemId}}});
}

}  // namespace

Effect<ImportingFeature::Action> ImportingFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<ImportingFeature>(&State::processor, &processor::action, ImportProcessorFeature{}),
                                   reducer<ImportingFeature>(&reduceOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ImportingFeature)
PELORA_STATE_DEFINITION(ImportingFeature)

}  // namespace pelora
