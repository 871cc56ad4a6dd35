// The editor of one export preset: its name and export format as live
// values, the file settings and format settings as children, and the write
// of name and format to the preset's row 100 ms after the last change of
// either. A write still waiting when the editor goes away is carried out,
// so a name typed just before leaving the page is kept.
#pragma once

#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "ExportSettingsModel/ExportFormat.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SettingsFeature/Export/FileSettingsFeature.h"
#include "SettingsFeature/Export/FormatSettingsFeature.h"
#include "SettingsModel/ExportPreset.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

struct ExportPresetFeature {
  enum class CancelID { debounce };

  struct State {
    FileSettingsFeature::State file;
    FormatSettingsFeature::State format;
    // The name as typed; starts as the stored name. In memory, this editor's own.
    Shared<std::string> name;
    // The format being edited; the format child holds this very box.
    Shared<ExportFormat> exportFormat;
    // The stored row (the editor uses only its id).
    SharedFetch<ExportPreset> preset;
    bool isNew = false;
    // The view has been shown once: it moves the focus only then.
    bool hasAppeared = false;
    // A write waits on its 100 ms; carried out if the editor goes first.
    bool hasPendingWrite = false;

    // From a record read whole; a NULL format starts as sRGB JPEG at
    // quality 1.0, full size.
    State(const ExportPreset& preset, bool isNew);
    // Copied, moved and destroyed in ExportPresetFeature.cpp: the file and format forms' states compile there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, file, format, name, exportFormat, preset, isNew, hasAppeared, hasPendingWrite)
  };

  struct binding {
    BindingAction<State> action;
    bool operator==(const binding&) const = default;
  };
  struct file {
    FileSettingsFeature::Action action;
    bool operator==(const file&) const = default;
  };
  struct format {
    FormatSettingsFeature::Action action;
    bool operator==(const format&) const = default;
  };
  struct nameChanged {
    std::string text;
    PELORA_CASE(nameChanged, "nameChanged", text)
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  struct updateRecord {
    PELORA_EMPTY_CASE(updateRecord, "updateRecord")
  };
  struct Action : std::variant<binding, file, format, nameChanged, onAppear, updateRecord> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
  // Run as the editor's state goes: the waiting write, if any.
  Effect<Action> removalEffect(const State& state) const;
  // Carries out the waiting write, if any, at once (its window closes or
  // the application quits); the debounce's end then finds nothing new.
  static void flushPendingWrite(State& state);
};

template <>
struct Dumper<ExportPresetFeature::binding> {
  static void dump(std::string& out, const ExportPresetFeature::binding& a) {
    out += ".binding(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<ExportPresetFeature::file> {
  static void dump(std::string& out, const ExportPresetFeature::file& a) {
    out += ".file(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<ExportPresetFeature::format> {
  static void dump(std::string& out, const ExportPresetFeature::format& a) {
    out += ".format(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
