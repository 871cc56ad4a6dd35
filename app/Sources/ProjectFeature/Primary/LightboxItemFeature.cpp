#include "ProjectFeature/Primary/LightboxItemFeature.h"

#include <stop_token>
#include <utility>

#include "Database/DefaultDatabase.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

using F = LightboxItemFeature;

namespace {

// Every later record: the one present at the start is dropped, so is a
// record equal to the one sent before it (the first one after the start
// always goes). An item made without its record tells the record present at
// the start, which its first fetch may have brought before the task: the
// lightbox published none.
Effect<F::Action> reportChanges(const F::State& state) {
  return Effect<F::Action>::run([records = state.editableItem.reader(), madeWithRecord = state.madeWithRecord](
                                    Send<F::Action> send, std::stop_token stop) {
    auto values = records.changes();
    std::stop_callback cancelOnStop(stop, [&values] { values.cancel(); });
    auto first = values.next();
    if (!first) return;
    std::optional<std::optional<ResolvedPhoto>> last;
    if (*first && !madeWithRecord) {
      send(F::editableItemChanged{*first});
      last = std::move(first);
    }
    while (auto value = values.next()) {
      if (last && *value == *last) continue;
      last = value;
      send(F::editableItemChanged{*value});
    }
  });
}

// A photo made without its record loads it once; what arrives reaches the
// lightbox through the change stream.
Effect<F::Action> loadIfAbsent(const F::State& state) {
  return Effect<F::Action>::run([editableItem = state.editableItem, id = state.projectItemId](Send<F::Action>) {
    if (editableItem.get()) return;
    editableItem.load(FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{id}));
  });
}

}  // namespace

F::State::State(std::int64_t projectId, std::int64_t projectItemId, std::optional<ResolvedPhoto> editableItem)
    : projectId(projectId),
      projectItemId(projectItemId),
      info(projectItemId),
      madeWithRecord(editableItem.has_value()),
      editableItem(std::move(editableItem), FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{projectItemId}),
                   dependency<DefaultDatabaseKey>()) {}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<F>(&State::info, &info::action, PhotoInfoFeature{}),
                                   reducer<F>([](State& state, const Action& action) -> Effect<Action> {
                                     if (!std::holds_alternative<task>(action)) return Effect<Action>::none();
                                     return Effect<Action>::merge(reportChanges(state), loadIfAbsent(state));
                                   }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(LightboxItemFeature)
PELORA_STATE_DEFINITION(LightboxItemFeature)

}  // namespace pelora
