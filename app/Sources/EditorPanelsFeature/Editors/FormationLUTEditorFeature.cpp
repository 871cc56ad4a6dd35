#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"

#include "EditorPanelsFeature/Localization.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

using F = FormationLUTEditorFeature;
using FU = FormationUsingLUT;

void setSource(const F::State& state, std::optional<ColorCubeSource> source) {
  state.control.withLock([&](EditFormations& f) { f.usingLUT.colorCube.value.source = std::move(source); });
}

F::Alert invalidFileAlert(const std::string& description) {
  return {localizedText(F::invalidFileTitle), description + "\n\n" + localizedText(F::invalidFileAdvice), {}};
}

// Parses the chosen file; every error counts and is answered as a failure.
Effect<F::Action> validate(const URL& url) {
  return Effect<F::Action>::run(
             [url, client = F::colorCubeClient()](Send<F::Action> send) {
               ParsedColorCube cube = client.parseColorCube(ColorCubeSource::sourceURL(url));
               send(F::validationResponse{F::Validated{url, std::move(cube)}});
             },
             [](std::exception_ptr error, Send<F::Action> send) {
               send(F::validationResponse{F::Failure{describeError(error)}});
             })
      .cancellable(F::CancelID::validation, true);
}

// Records the checked table with the render resources, then tells the
// parent. A failure is reported, not shown: there is nothing the user can do.
Effect<F::Action> record(const URL& url, const ParsedColorCube& cube) {
  return Effect<F::Action>::run(
             [url, cube, provider = F::pipelineResourcesProvider()](Send<F::Action> send) {
               provider.setColorCubeSource(url, cube);
               send(F::delegate{F::didAddColorCube{url, cube}});
             },
             [url](std::exception_ptr error, Send<F::Action>) {
               reportIssue("Recording the lookup table " + url.lastPathComponent() +
                           " failed: " + describeError(error));
             })
      .cancellable(F::CancelID::validation, true);
}

}  // namespace

const F::Value& F::Value::defaultValue() {
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

F::Value F::Model::value(const Root& root) { return {root.usingLUT, root.isEnabled}; }
void F::Model::setValue(Root& root, const Value& value) {
  root.usingLUT = value.usingLUT;
  root.isEnabled = value.isEnabled;
}
void F::Model::reset(Root& root) { setValue(root, defaultValue()); }
Shared<F::Model::Settings> F::Model::settings(const Shared<Root>& formations) {
  return formations.field(&Root::usingLUT);
}

ColorCubeClient F::colorCubeClient() { return dependency<ColorCubeClient>(); }
PipelineResourcesProviderClient F::pipelineResourcesProvider() { return dependency<PipelineResourcesProviderClient>(); }

F::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_),
      inputLog(picker(&FU::inputShaper, keyPath(&FU::InputShaper::selection))),
      inputColorSpace(picker(&FU::inputColorSpace, keyPath(&FU::InputColorSpace::selection))),
      inputGamutMapping(toggle(&FU::inputGamutMapping, keyPath(&FU::InputGamutMapping::isOn))),
      outputColorSpace(picker(&FU::outputColorSpace, keyPath(&FU::OutputColorSpace::selection))) {
  // The file the formation names, when it names one by its location.
  control.read([&](const EditFormations& f) {
    if (const auto& source = f.usingLUT.colorCube.value.source)
      if (const URL* url = source->asSourceURL()) lutURL = *url;
  });
}

std::optional<std::string> F::State::lutFileName() const {
  if (!lutURL) return std::nullopt;
  return lutURL->deletingPathExtension().lastPathComponent();
}

bool F::State::isColorCubeMissing() const {
  return control.read([](const EditFormations& f) { return !f.usingLUT.colorCube.value.source.has_value(); });
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(bindingReducer<F>(&binding::action),
              scope<F>(&State::inputLog, &inputLog::action, InputLogPicker{}),
              scope<F>(&State::inputColorSpace, &inputColorSpace::action, InputColorSpacePicker{}),
              scope<F>(&State::inputGamutMapping, &inputGamutMapping::action, InputGamutMappingToggle{}),
              scope<F>(&State::outputColorSpace, &outputColorSpace::action, OutputColorSpacePicker{}),
              reducer<F>(&F::reduceOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

Effect<F::Action> F::reduceOwn(State& state, const Action& action) {
  if (std::holds_alternative<chooseLutButtonTapped>(action)) {
    state.isFileImporterPresented = true;
    return {};
  }
  if (const auto* response = std::get_if<fileImporterResponse>(&action)) {
    if (const auto* failure = std::get_if<Failure>(&response->result)) {
      state.lutURL.reset();
      state.isValidatingLutFile = false;
      reportIssue("The lookup table file panel failed: " + failure->localizedDescription);
      return {};
    }
    const URL& url = std::get<Chosen>(response->result).url;
    state.lutURL = url;
    state.isValidatingLutFile = true;
    // Greyed out at once: an earlier table is no longer part of the formation.
    setSource(state, std::nullopt);
    return validate(url);
  }
  if (const auto* response = std::get_if<validationResponse>(&action)) {
    state.isValidatingLutFile = false;
    if (const auto* failure = std::get_if<Failure>(&response->result)) {
      state.alert = invalidFileAlert(failure->localizedDescription);
      return {};
    }
    // Not compared with `lutURL`: an editor made again while the check ran
    // (which names no file yet) still takes its result. A removed file's
    // check was cancelled and answers nothing.
    const Validated& validated = std::get<Validated>(response->result);
    setSource(state, ColorCubeSource::sourceURL(validated.url));
    return record(validated.url, validated.cube);
  }
  if (std::holds_alternative<clearFileButtonTapped>(action)) {
    if (!state.lutURL) return {};
    const URL removed = *std::exchange(state.lutURL, std::nullopt);
    state.isValidatingLutFile = false;
    setSource(state, std::nullopt);
    return Effect<Action>::concatenate(Effect<Action>::cancel(CancelID::validation),
                                       Effect<Action>::send(delegate{didRemoveColorCube{removed}}));
  }
  // The header's three actions; the others (the alert's dismissal, bindings,
  // the children, messages to the parent) have done their part.
  return Editor::reduceHeader(state, action);
}

template std::string dumpValue<FormationLUTEditorFeature::Value>(const FormationLUTEditorFeature::Value&);
PELORA_ACTION_DEFINITION(FormationLUTEditorFeature)
PELORA_STATE_DEFINITION(FormationLUTEditorFeature)
FormationLUTEditorFeature::State::State(const State&) = default;
FormationLUTEditorFeature::State::State(State&&) noexcept = default;
FormationLUTEditorFeature::State& FormationLUTEditorFeature::State::operator=(const State&) = default;
FormationLUTEditorFeature::State& FormationLUTEditorFeature::State::operator=(State&&) noexcept = default;
FormationLUTEditorFeature::State::~State() = default;

}  // namespace pelora
