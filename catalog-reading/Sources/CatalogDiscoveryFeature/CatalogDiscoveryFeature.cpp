/*
 * Runs the search as a state machine: a tap marks the state as searching and starts an effect,
 * whose result comes back as an action, is filtered against the registered sources and becomes the
 * found list with everything ticked. The lists and the selection shown to the user are derived
 * from that one found list and the set of ticks. The reducer registers nothing itself; it reports
 * the outcome through delegate actions that carry the ticked candidates or the cancellation.
 */
#include "CatalogDiscoveryFeature/CatalogDiscoveryFeature.h"

#include <algorithm>
#include <stop_token>
#include <utility>

#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

// Static, because candidates() returns a reference and needs a list that outlives the call when
// nothing was found yet.
const std::vector<DiscoveredSource>& noCandidates() {
  static const std::vector<DiscoveredSource> empty;
  return empty;
}

std::vector<DiscoveredSource> candidatesOfKind(const CatalogDiscoveryFeature::State& state, CatalogSourceKind kind) {
  std::vector<DiscoveredSource> out;
  for (const auto& candidate : state.candidates())
    if (candidate.source.kind() == kind) out.push_back(candidate);
  return out;
}

// The result without the registered sources and without repeats (the first
// of each source kept), in result order.
std::vector<DiscoveredSource> newCandidates(const std::vector<CatalogSource>& existing,
                                            std::vector<DiscoveredSource> result) {
  std::vector<DiscoveredSource> kept;
  std::unordered_set<CatalogSource> seen;
  for (auto& candidate : result) {
    // The registered sources are compared by location and the repeats below by whole source. With
    // catalog A registered together with root locations, a result of bare A, B, B keeps a single
    // B.
    const bool registered = std::any_of(existing.begin(), existing.end(), [&](const CatalogSource& source) {
      return isSameLocation(source, candidate.source);
    });
    if (registered || !seen.insert(candidate.source).second) continue;
    kept.push_back(std::move(candidate));
  }
  return kept;
}

}  // namespace

// The equal kinds checked first are what allow the std::get calls on b. URLs are compared as raw
// text, so two spellings of one place count as different. Two photo library sources are the same
// place whatever else holds.
bool isSameLocation(const CatalogSource& a, const CatalogSource& b) {
  if (a.kind() != b.kind()) return false;
  if (const auto* catalog = std::get_if<CatalogSource::Lightroom>(&a.value))
    return catalog->mapping.url.rawValue() == std::get<CatalogSource::Lightroom>(b.value).mapping.url.rawValue();
  if (const auto* folder = std::get_if<CatalogSource::Folder>(&a.value))
    return folder->url.rawValue() == std::get<CatalogSource::Folder>(b.value).url.rawValue();
  return true;
}

bool CatalogDiscoveryFeature::State::isSearching() const {
  return search && std::holds_alternative<Search::searching>(search->value);
}

// False while searching as well as after an empty result, so it can't tell whether a search has
// ended.
bool CatalogDiscoveryFeature::State::isFound() const {
  if (!search) return false;
  const auto* found = std::get_if<Search::found>(&search->value);
  return found && !found->candidates.empty();
}

const std::vector<DiscoveredSource>& CatalogDiscoveryFeature::State::candidates() const {
  if (!search) return noCandidates();
  const auto* found = std::get_if<Search::found>(&search->value);
  return found ? found->candidates : noCandidates();
}

std::optional<DiscoveredSource> CatalogDiscoveryFeature::State::photosLibraryCandidate() const {
  for (const auto& candidate : candidates())
    if (candidate.source.kind() == CatalogSourceKind::photosLibrary) return candidate;
  return std::nullopt;
}

std::vector<DiscoveredSource> CatalogDiscoveryFeature::State::folderCandidates() const {
  return candidatesOfKind(*this, CatalogSourceKind::folder);
}

std::vector<DiscoveredSource> CatalogDiscoveryFeature::State::lightroomCandidates() const {
  return candidatesOfKind(*this, CatalogSourceKind::lightroom);
}

// Regroups the candidates, as the search answers catalogs before folders. From library, catalog C,
// folder F with C unticked this gives library, F. While a search runs the found list is empty, so
// the answer is empty too, even if old ticks remain in the selection.
std::vector<DiscoveredSource> CatalogDiscoveryFeature::State::selectedCandidates() const {
  std::vector<DiscoveredSource> ordered;
  if (auto library = photosLibraryCandidate()) ordered.push_back(std::move(*library));
  for (auto& folder : folderCandidates()) ordered.push_back(std::move(folder));
  for (auto& catalog : lightroomCandidates()) ordered.push_back(std::move(catalog));
  std::vector<DiscoveredSource> selected;
  for (auto& candidate : ordered)
    if (isSelected(candidate.source)) selected.push_back(std::move(candidate));
  return selected;
}

Effect<CatalogDiscoveryFeature::Action> CatalogDiscoveryFeature::reduce(State& state, const Action& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, searchButtonTapped>) {
          // Replacing the search value drops the earlier found list at once; the selection stays
          // until the next result arrives.
          state.search = State::Search{State::Search::searching{}};
          // A second tap starts a second search; the last result to arrive wins.
          return Effect<Action>::run([client = dependency<CatalogDiscoveryClient>()](Send<Action> send,
                                                                                     std::stop_token token) {
            // Blocks until the walk has ended. The client was captured while reducing, so the
            // effect looks up no dependency on its own thread.
            auto result = client.search();
            // A search whose feature went away meanwhile answers nothing.
            if (token.stop_requested()) return;
            send(searchFinished{std::move(result)});
          });
        } else if constexpr (std::is_same_v<A, searchFinished>) {
          auto kept = newCandidates(state.existing, a.sources);
          // Ticks of an earlier search must not survive: a source the new list lacks could
          // otherwise stay in the selection. The ticks are copied from the list before it is moved
          // into the state, which leaves it unusable here.
          state.selection.clear();
          for (const auto& candidate : kept) state.selection.insert(candidate.source);
          state.search = State::Search{State::Search::found{std::move(kept)}};
          return {};
        } else if constexpr (std::is_same_v<A, candidateToggled>) {
          if (a.isOn)
            state.selection.insert(a.source);
          else
            state.selection.erase(a.source);
          return {};
        } else if constexpr (std::is_same_v<A, addButtonTapped>) {
          // Only the delegate message goes out; the found list and the ticks stay as they are.
          return Effect<Action>::send(delegate{Delegate{Delegate::didAdd{state.selectedCandidates()}}});
        } else if constexpr (std::is_same_v<A, cancelButtonTapped>) {
          return Effect<Action>::send(delegate{Delegate{Delegate::didCancel{}}});
        } else {
          // The delegate action ends here without any change, being meant for the parent.
          return {};
        }
      },
      action);
}

// The set has no fixed iteration order, so the texts of its elements are sorted rather than the
// elements themselves.
void Dumper<std::unordered_set<CatalogSource>>::dump(std::string& out, const std::unordered_set<CatalogSource>& sources) {
  std::vector<std::string> texts;
  texts.reserve(sources.size());
  for (const auto& source : sources) texts.push_back(dumpValue(source));
  std::sort(texts.begin(), texts.end());
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  out += ']';
}

}  // namespace pelora
