// The dumps and diffs of the 2499 formation editor's value, actions and
// state, and its state's equality: each of the eleven sliders brings its own
// setting's, so they are compiled here, apart from the reducer.
#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"

namespace pelora {

template std::string dumpValue<Formation2499EditorFeature::Value>(const Formation2499EditorFeature::Value&);
PELORA_ACTION_DUMP_DEFINITION(Formation2499EditorFeature)
PELORA_STATE_DEFINITION(Formation2499EditorFeature)
Formation2499EditorFeature::State::State(const State&) = default;
Formation2499EditorFeature::State::State(State&&) noexcept = default;
Formation2499EditorFeature::State& Formation2499EditorFeature::State::operator=(const State&) = default;
Formation2499EditorFeature::State& Formation2499EditorFeature::State::operator=(State&&) noexcept = default;
Formation2499EditorFeature::State::~State() = default;

}  // namespace pelora
