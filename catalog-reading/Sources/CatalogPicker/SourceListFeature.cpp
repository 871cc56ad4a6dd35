/*
 * Supplies the source list's constructor, its action definition and a reducer that ignores its
 * arguments and always returns an empty effect.
 */
#include "CatalogPicker/SourceListFeature.h"

#include <utility>

namespace pelora {

SourceListFeature::State::State(SharedReader<std::vector<CatalogPickerSource>> sources, bool canEditSources)
    : sources(std::move(sources)), canEditSources(canEditSources) {}

Effect<SourceListFeature::Action> SourceListFeature::reduce(State&, const Action&) const { return {}; }

PELORA_ACTION_DEFINITION(SourceListFeature)

}  // namespace pelora
