/*
 * Joins the import dialog's own logic to the reducers of the catalog picker and source list it can
 * present.
 */
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"

#include "FeatureStore/Reducer.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogInternal.h"

namespace pelora {

namespace {
using F = ImportDialogFeature;
}  // namespace

Effect<ImportDialogFeature::Destination::Action> ImportDialogFeature::Destination::reduce(State& state,
                                                                                         const Action& action) const {
  // The alert and the open panel have no case here because `Action` has no alternative for them.
  static const auto body = oneOf<Destination>(enumCase(&catalogPicker::action, CatalogPickerFeature{}),
                                              enumCase(&sourceList::action, SourceListFeature{}));
  return body.reduce(state, action);
}

Effect<ImportDialogFeature::Action> ImportDialogFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by every later one, so anything particular to one dialog
  // belongs in `state`.
  static const auto body = reducer<F>(&reduceImportDialog).ifLet(&State::destination, &destination::action, Destination{});
  return body.reduce(state, action);
}

}  // namespace pelora
