/*
 * Edits one export preset and saves it to the database shortly after the editing pauses. Bindings,
 * child reducers and nameChanged alter the state; a changed name or format then marks a write as
 * pending and restarts a 100 ms delay that ends in updateRecord. If the editor is removed or
 * flushed earlier, removalEffect or flushPendingWrite does the write instead. hasPendingWrite
 * tells them whether there is anything to save, and all three paths end in writeRecord.
 */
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

using ExportPresetAction = ExportPresetFeature::Action;
using ExportPresetState = ExportPresetFeature::State;

namespace {

using namespace std::chrono_literals;

// Inner spaces stay. For "  Web \n" the first kept index is 2 and the last is 4, so substr(2, 3)
// gives "Web". Text of nothing but whitespace gives an empty string, which writeRecord takes as no
// new name.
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
    // Only the stored name is trimmed; state.name keeps the text as typed. With a blank name the
    // row keeps its old name, while the format is still saved.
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
    // Failures are reported here and not passed on, so callers get no sign of whether the row was
    // written.
    reportIssue("SettingsFeature/ExportPresetFeature: " + describeError(std::current_exception()));
  }
}

// Name and format changes share one cancel id, so a new change replaces the waiting delay. Changes
// at 0, 60 and 90 ms lead to one updateRecord at about 190 ms, which saves both values as they are
// by then.
Effect<ExportPresetAction> debounceExportPresetWrite(ExportPresetState& state) {
  state.hasPendingWrite = true;
  return Effect<ExportPresetAction>::run([](Send<ExportPresetAction> send) {
           dependency<ContinuousClockKey>()->sleep(100ms);
           send(ExportPresetFeature::updateRecord{});
         })
      .cancellable(ExportPresetFeature::CancelID::debounce, true);
}

Effect<ExportPresetAction> reduceExportPresetCore(ExportPresetState& state, const ExportPresetAction& action) {
  if (const auto* name = std::get_if<ExportPresetFeature::nameChanged>(&action)) {
    state.name.set(name->text);
  } else if (std::holds_alternative<ExportPresetFeature::onAppear>(action)) {
    state.hasAppeared = true;
  } else if (std::holds_alternative<ExportPresetFeature::updateRecord>(action)) {
    // From here the write counts as done, so a later removal or flush does not repeat it.
    state.hasPendingWrite = false;
    writeRecord(dependency<DefaultDatabaseKey>(), state.preset.get().id, state.name.get(), state.exportFormat.get());
  }
  return Effect<ExportPresetAction>::none();
}

// The value starts as the given record and is then looked up by its id. If the row is gone, the
// query falls back to that record, so preset still yields a usable id.
SharedFetch<ExportPreset> observedPreset(const ExportPreset& preset) {
  return SharedFetch<ExportPreset>(
      preset,
      [initial = preset](Connection& c) { return findByKey<ExportPreset>(c, initial.id).value_or(initial); },
      dependency<DefaultDatabaseKey>());
}

}  // namespace

// A record without format settings starts from the default format. The placeholder box given to
// format is replaced in the body by exportFormat itself, so the child's edits appear in
// exportFormat, which reduce watches for changes.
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

Effect<ExportPresetAction> ExportPresetFeature::reduce(ExportPresetState& state,
                                                       const ExportPresetAction& action) const {
  // Built on the first call and shared by all editors, so it must hold nothing that belongs to one
  // of them. The onChange steps wrap the combined reducers, so they notice a change whichever of
  // those made it.
  static const auto body =
      combine(bindingReducer<ExportPresetFeature>(&binding::action),
              scope<ExportPresetFeature>(&ExportPresetState::file, &file::action, FileSettingsFeature{}),
              scope<ExportPresetFeature>(&ExportPresetState::format, &format::action, FormatSettingsFeature{}),
              reducer<ExportPresetFeature>(&reduceExportPresetCore))
          .onChange([](const ExportPresetState& s) { return s.exportFormat.get(); },
                    [](const ExportFormat&, ExportPresetState& s) { return debounceExportPresetWrite(s); })
          .onChange([](const ExportPresetState& s) { return s.name.get(); },
                    [](const std::string&, ExportPresetState& s) { return debounceExportPresetWrite(s); });
  return body.reduce(state, action);
}

Effect<ExportPresetAction> ExportPresetFeature::removalEffect(const ExportPresetState& state) const {
  if (!state.hasPendingWrite) return Effect<ExportPresetAction>::none();
  // The effect may run after the state is gone, so it captures copies of all it needs and writes
  // without the delay.
  return Effect<ExportPresetAction>::run(
      [database = dependency<DefaultDatabaseKey>(), id = state.preset.get().id, name = state.name.get(),
       format = state.exportFormat.get()](Send<ExportPresetAction>) { writeRecord(database, id, name, format); });
}

void ExportPresetFeature::flushPendingWrite(ExportPresetState& state) {
  // The exchange reads and clears the flag in one step, so a second call in a row writes nothing.
  // Unlike removalEffect, the write happens before this returns.
  if (!std::exchange(state.hasPendingWrite, false)) return;
  writeRecord(dependency<DefaultDatabaseKey>(), state.preset.get().id, state.name.get(), state.exportFormat.get());
}

PELORA_ACTION_DEFINITION(ExportPresetFeature)
ExportPresetFeature::State::State(const State&) = default;
// Because the move is noexcept, a growing std::vector moves states instead of copying them.
ExportPresetFeature::State::State(State&&) noexcept = default;
ExportPresetFeature::State& ExportPresetFeature::State::operator=(const State&) = default;
ExportPresetFeature::State& ExportPresetFeature::State::operator=(State&&) noexcept = default;
ExportPresetFeature::State::~State() = default;
PELORA_STATE_DEFINITION(ExportPresetFeature)

}  // namespace pelora
