#include "SettingsFeature/Export/ExportPresetFeature.h"

#include <chrono>
#include <source_location>

#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

using Action = ExportPresetFeature::Action;
using State = ExportPresetFeature::State;

namespace {

using namespace std::chrono_literals;

std::string trimmed(const std::string& text) {
  const char* space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The name (when not blank, trimmed) and the format, in one transaction;
// a row that is gone matches nothing.
void writeRecord(const Database& database, const ExportPreset::ID& id, const std::string& name,
                 const ExportFormat& format) {
  try {
    const std::string newName = trimmed(name);
    database.write([&](Connection& c) {
      if (!newName.empty())
        c.execute(R"(UPDATE "exportPresets" SET "name" = ?, "formatSettings" = ? WHERE "id" = ?)", newName, format,
                  id);
      else
        c.execute(R"(UPDATE "exportPresets" SET "formatSettings" = ? WHERE "id" = ?)", format, id);
    });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue("SettingsFeature/ExportPresetFeature: " + describeError(std::current_exception()));
  }
}

Effect<Action> debounce(State& state) {
  state.hasPendingWrite = true;
  return Effect<Action>::run([](Send<Action> send) {
           dependency<ContinuousClockKey>()->sleep(100ms);
           send(ExportPresetFeature::updateRecord{});
         })
      .cancellable(ExportPresetFeature::CancelID::debounce, true);
}

Effect<Action> reduceCore(State& state, const Action& action) {
  if (const auto* name = std::get_if<ExportPresetFeature::nameChanged>(&action)) {
    state.name.set(name->text);
  } else if (std::holds_alternative<ExportPresetFeature::onAppear>(action)) {
    state.hasAppeared = true;
  } else if (std::holds_alternative<ExportPresetFeature::updateRecord>(action)) {
    state.hasPendingWrite = false;
    writeRecord(dependency<DefaultDatabaseKey>(), state.preset.get().id, state.name.get(), state.exportFormat.get());
  }
  return Effect<Action>::none();
}

SharedFetch<ExportPreset> observedPreset(const ExportPreset& preset) {
  return SharedFetch<ExportPreset>(
      preset,
      [initial = preset](Connection& c) { return findByKey<ExportPreset>(c, initial.id).value_or(initial); },
      dependency<DefaultDatabaseKey>());
}

}  // namespace

ExportPresetFeature::State::State(const ExportPreset& record, bool isNew)
    : file(record.id),
      format(Shared<ExportFormat>(ExportFormat::defaultValue())),
      name(record.name),
      exportFormat(record.formatSettings.value_or(ExportFormat::defaultValue())),
      preset(observedPreset(record)),
      isNew(isNew) {
  // The format child works on this editor's own box.
  format = FormatSettingsFeature::State(exportFormat);
}

Effect<Action> ExportPresetFeature::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(bindingReducer<ExportPresetFeature>(&binding::action),
              scope<ExportPresetFeature>(&State::file, &file::action, FileSettingsFeature{}),
              scope<ExportPresetFeature>(&State::format, &format::action, FormatSettingsFeature{}),
              reducer<ExportPresetFeature>(&reduceCore))
          .onChange([](const State& s) { return s.exportFormat.get(); },
                    [](const ExportFormat&, State& s) { return debounce(s); })
          .onChange([](const State& s) { return s.name.get(); },
                    [](const std::string&, State& s) { return debounce(s); });
  return body.reduce(state, action);
}

Effect<Action> ExportPresetFeature::removalEffect(const State& state) const {
  if (!state.hasPendingWrite) return Effect<Action>::none();
  return Effect<Action>::run([database = dependency<DefaultDatabaseKey>(), id = state.preset.get().id,
                              name = state.name.get(), format = state.exportFormat.get()](Send<Action>) {
    writeRecord(database, id, name, format);
  });
}

PELORA_ACTION_DEFINITION(ExportPresetFeature)
PELORA_STATE_DEFINITION(ExportPresetFeature)

}  // namespace pelora
