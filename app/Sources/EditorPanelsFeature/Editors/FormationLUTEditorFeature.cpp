/*
 * Runs the import of a lookup table and the settings that go with it. A file from the panel is
 * named in the state at once, parsed in an effect, and written into the shared formations only
 * when the parse succeeds; a second effect then records the table and tells the parent. Removing
 * the file undoes the state, cancels whichever effect is pending and tells the parent too. The
 * pickers and the toggle edit the same shared formations through child reducers that run before
 * the editor's own.
 */
#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"

#include "EditorPanelsFeature/Localization.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

using UsingLUT = FormationUsingLUT;

// The state can be const because the write goes through its shared control into the formations,
// under the lock. An empty source means that no table is set.
void setSource(const FormationLUTEditorFeature::State& state, std::optional<ColorCubeSource> source) {
  state.control.withLock([&](EditFormations& f) { f.usingLUT.colorCube.value.source = std::move(source); });
}

FormationLUTEditorFeature::Alert invalidFileAlert(const std::string& description) {
  using F = FormationLUTEditorFeature;
  // The message is the error, a blank line and the advice: "Bad size" becomes "Bad size", an empty
  // line, then the localized advice. Only the title and advice are localized here; the description
  // is used as it comes.
  return {localizedText(F::invalidFileTitle), description + "\n\n" + localizedText(F::invalidFileAdvice), {}};
}

// Parses the chosen file; every error counts and is answered as a failure.
Effect<FormationLUTEditorFeature::Action> validate(const URL& url) {
  using F = FormationLUTEditorFeature;
  // The client is looked up here, while the reducer runs, and captured by value, so the effect
  // does not depend on which dependencies are in force when it executes. An exception from the
  // parse goes to the second function, which answers with the same action as a success, so the
  // caller has one place to end the check.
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
Effect<FormationLUTEditorFeature::Action> record(const URL& url, const ParsedColorCube& cube) {
  using F = FormationLUTEditorFeature;
  // Shares its cancellation id with the check, so one cancel covers whichever of the two is
  // pending. The formation already names the file when this starts, and a failure here does not
  // take that back.
  return Effect<F::Action>::run(
             [url, cube, provider = F::pipelineResourcesProvider()](Send<F::Action> send) {
               provider.setColorCubeSource(url, cube);
               // Sent only after the provider call has returned: if that call throws, the parent
               // hears nothing of the table.
               send(F::delegate{F::didAddColorCube{url, cube}});
             },
             [url](std::exception_ptr error, Send<F::Action>) {
               reportIssue("Recording the lookup table " + url.lastPathComponent() +
                           " failed: " + describeError(error));
             })
      .cancellable(F::CancelID::validation, true);
}

}  // namespace

const FormationLUTEditorFeature::Value& FormationLUTEditorFeature::Value::defaultValue() {
  // Made once from the default formations, on first use.
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

FormationLUTEditorFeature::Value FormationLUTEditorFeature::Model::value(const Root& root) {
  return {root.usingLUT, root.isEnabled};
}
// Writes exactly the two fields that value() reads; keep the pair in step, since reset relies on
// it.
void FormationLUTEditorFeature::Model::setValue(Root& root, const Value& value) {
  root.usingLUT = value.usingLUT;
  root.isEnabled = value.isEnabled;
}
void FormationLUTEditorFeature::Model::reset(Root& root) { setValue(root, defaultValue()); }
Shared<FormationLUTEditorFeature::Model::Settings> FormationLUTEditorFeature::Model::settings(
    const Shared<Root>& formations) {
  return formations.field(&Root::usingLUT);
}

ColorCubeClient FormationLUTEditorFeature::colorCubeClient() { return dependency<ColorCubeClient>(); }
PipelineResourcesProviderClient FormationLUTEditorFeature::pipelineResourcesProvider() {
  return dependency<PipelineResourcesProviderClient>();
}

// The base takes the formations first, because the picker and toggle helpers, and the read in the
// body, work on the control it holds.
FormationLUTEditorFeature::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_),
      inputLog(picker(&UsingLUT::inputShaper, keyPath(&UsingLUT::InputShaper::selection))),
      inputColorSpace(picker(&UsingLUT::inputColorSpace, keyPath(&UsingLUT::InputColorSpace::selection))),
      inputGamutMapping(toggle(&UsingLUT::inputGamutMapping, keyPath(&UsingLUT::InputGamutMapping::isOn))),
      outputColorSpace(picker(&UsingLUT::outputColorSpace, keyPath(&UsingLUT::OutputColorSpace::selection))) {
  // The file the formation names, when it names one by its location.
  control.read([&](const EditFormations& f) {
    // A source of another kind gives no URL, so lutURL stays empty although a table is set. An
    // empty lutURL therefore does not prove that the table is missing; isColorCubeMissing answers
    // that.
    if (const auto& source = f.usingLUT.colorCube.value.source)
      if (const URL* url = source->asSourceURL()) lutURL = *url;
  });
}

std::optional<std::string> FormationLUTEditorFeature::State::lutFileName() const {
  if (!lutURL) return std::nullopt;
  // Only the last extension goes: "film.v2.cube" gives "film.v2".
  return lutURL->deletingPathExtension().lastPathComponent();
}

bool FormationLUTEditorFeature::State::isColorCubeMissing() const {
  // Asks the formation and not lutURL, since the two differ while a file is checked and after it
  // is rejected: the file is named, but no source is set.
  return control.read([](const EditFormations& f) { return !f.usingLUT.colorCube.value.source.has_value(); });
}

Effect<FormationLUTEditorFeature::Action> FormationLUTEditorFeature::reduce(State& state, const Action& action) const {
  using F = FormationLUTEditorFeature;
  // The order matters: bindings and the child controls have applied their changes by the time
  // reduceOwn sees the action. Built once and shared, so it must hold nothing that belongs to one
  // editor.
  static const auto body =
      combine(bindingReducer<F>(&binding::action),
              scope<F>(&State::inputLog, &inputLog::action, InputLogPicker{}),
              scope<F>(&State::inputColorSpace, &inputColorSpace::action, InputColorSpacePicker{}),
              scope<F>(&State::inputGamutMapping, &inputGamutMapping::action, InputGamutMappingToggle{}),
              scope<F>(&State::outputColorSpace, &outputColorSpace::action, OutputColorSpacePicker{}),
              reducer<F>(&F::reduceOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

Effect<FormationLUTEditorFeature::Action> FormationLUTEditorFeature::reduceOwn(State& state, const Action& action) {
  // Only raises the flag for the panel; the outcome arrives later as a fileImporterResponse.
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
    // The source stays empty until the check succeeds, so the formation never names a file from
    // this path that has not been parsed.
    return validate(url);
  }
  if (const auto* response = std::get_if<validationResponse>(&action)) {
    // Cleared before the result is looked at, so success and failure both end the check.
    state.isValidatingLutFile = false;
    if (const auto* failure = std::get_if<Failure>(&response->result)) {
      state.alert = invalidFileAlert(failure->localizedDescription);
      return {};
    }
    // Not compared with `lutURL`: an editor made again while the check ran
    // (which names no file yet) still takes its result. A removed file's
    // check was cancelled and answers nothing.
    const Validated& validated = std::get<Validated>(response->result);
    // Set before the recording starts, so the formation names the table without waiting for the
    // render resources.
    setSource(state, ColorCubeSource::sourceURL(validated.url));
    return record(validated.url, validated.cube);
  }
  if (std::holds_alternative<clearFileButtonTapped>(action)) {
    // With no file named there is nothing to remove, and the parent gets no message. This check
    // also makes the dereference below valid.
    if (!state.lutURL) return {};
    // Takes the location out while clearing the field, because the message to the parent still
    // needs it.
    const URL removed = *std::exchange(state.lutURL, std::nullopt);
    state.isValidatingLutFile = false;
    setSource(state, std::nullopt);
    // The cancel has to come before the message. A check left running could still answer, and
    // since its result is not compared with lutURL, it would put the removed table back into the
    // formation.
    return Effect<Action>::concatenate(Effect<Action>::cancel(CancelID::validation),
                                       Effect<Action>::send(delegate{didRemoveColorCube{removed}}));
  }
  // The header's three actions; the others (the alert's dismissal, bindings,
  // the children, messages to the parent) have done their part.
  return Editor::reduceHeader(state, action);
}

template std::string dumpValue<FormationLUTEditorFeature::Value>(const FormationLUTEditorFeature::Value&);
// Here the action's and the state's generated code is compiled next to the reducer, unlike the
// 2499 editor, which keeps most of it in a separate dump unit.
PELORA_ACTION_DEFINITION(FormationLUTEditorFeature)
PELORA_STATE_DEFINITION(FormationLUTEditorFeature)
FormationLUTEditorFeature::State::State(const State&) = default;
// The noexcept is a promise: if a member's move did throw, the program would terminate.
FormationLUTEditorFeature::State::State(State&&) noexcept = default;
FormationLUTEditorFeature::State& FormationLUTEditorFeature::State::operator=(const State&) = default;
FormationLUTEditorFeature::State& FormationLUTEditorFeature::State::operator=(State&&) noexcept = default;
FormationLUTEditorFeature::State::~State() = default;

}  // namespace pelora
