/*
 * Handles the actions of a project's empty state by joining the source list's reducer, the catalog
 * picker's reducer and the feature's own rules in reduceOwn. Those rules open a picker when a
 * source is tapped, close it when it reports back, and turn button taps, edit requests and
 * finished selections into delegate messages for the parent. Opening and closing the picker are
 * the only state changes reduceOwn makes itself.
 */
#include "EmptyStateFeature/EmptyStateFeature.h"

#include <utility>

#include "FeatureStore/Reducer.h"
#include "SettingsModel/PreferenceKeys.h"

namespace pelora {

namespace {

using F = EmptyStateFeature;
using Action = F::Action;

Effect<Action> sendDelegate(F::Delegate message) { return Effect<Action>::send(F::delegate{std::move(message)}); }

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  if (const auto* picker = std::get_if<F::catalogPicker>(&action)) {
    // A presentation action need not carry a child action, hence the null check. Whatever is not a
    // delegate message of the picker ends here without effect.
    const auto* child = picker->action.presentedAction();
    const auto* message = child ? std::get_if<CatalogPickerFeature::delegate>(child) : nullptr;
    if (!message) return Effect<Action>::none();
    // Each delegate message closes the picker, but only didImport is passed on. The message lives
    // in the action, not in the state, so it can still be read after the picker's state is gone.
    state.catalogPicker = std::nullopt;
    if (const auto* imported = std::get_if<CatalogPickerFeature::Delegate::didImport>(&message->message.value))
      return sendDelegate({F::Delegate::didImport{imported->selection, imported->from}});
    return Effect<Action>::none();
  }
  if (const auto* list = std::get_if<F::sourceList>(&action)) {
    if (const auto* tapped = std::get_if<SourceListFeature::sourceTapped>(&list->action)) {
      // A fresh picker, also over one still open.
      state.catalogPicker = CatalogPickerFeature::State(tapped->source);
    } else if (const auto* edit = std::get_if<SourceListFeature::editButtonTapped>(&list->action)) {
      return sendDelegate({F::Delegate::didRequestEditImportSource{edit->sourceId}});
    }
    return Effect<Action>::none();
  }
  if (std::holds_alternative<F::importFilesButtonTapped>(action)) return sendDelegate({F::Delegate::didRequestImportFiles{}});
  if (std::holds_alternative<F::manageImportSourceButtonTapped>(action))
    return sendDelegate({F::Delegate::didRequestManageImports{}});
  if (std::holds_alternative<F::transferButtonTapped>(action)) return sendDelegate({F::Delegate::didRequestTransfer{}});
  // Only the feature's own delegate action gets this far; it is left for the parent to act on.
  return Effect<Action>::none();
}

}  // namespace

// The list needs its copy of the reader before the parameter is moved into the member. Members are
// initialised in the order they are declared, so sourceList must stay declared ahead of sources,
// or it would receive a moved-from reader.
EmptyStateFeature::State::State(SharedReader<std::int64_t> projectItemsCount,
                                SharedReader<std::vector<CatalogPickerSource>> sources)
    : sourceList(sources, true),
      projectItemsCount(std::move(projectItemsCount)),
      sources(std::move(sources)),
      isCameraCardMounted(SharedReaderKey::isCameraCardMounted().reader()),
      isCameraConnected(SharedReaderKey::isCameraConnected().reader()) {}

// The combined reducer is built at the first call and reused by later ones, for every store; what
// differs between stores is in the state.
Effect<EmptyStateFeature::Action> EmptyStateFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<F>(&State::sourceList, &sourceList::action, SourceListFeature{}),
                                   reducer<F>(&reduceOwn).ifLet(&State::catalogPicker, &catalogPicker::action,
                                                                CatalogPickerFeature{}));
  return body.reduce(state, action);
}

// A state made this way keeps the constant readers of its declaration: a count of 0, no sources
// and both card flags false. It does not follow the shared keys as the other constructor's does.
EmptyStateFeature::State::State() = default;
EmptyStateFeature::State::State(const State&) = default;
EmptyStateFeature::State::State(State&&) noexcept = default;
EmptyStateFeature::State& EmptyStateFeature::State::operator=(const State&) = default;
EmptyStateFeature::State& EmptyStateFeature::State::operator=(State&&) noexcept = default;
EmptyStateFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(EmptyStateFeature)
PELORA_STATE_DEFINITION(EmptyStateFeature)
PELORA_BOXED_FEATURE_DEFINITION(EmptyStateFeature)

}  // namespace pelora
