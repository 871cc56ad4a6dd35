// The settings window's root: the states of its seven panes, which pane is
// shown, the deep links that open the window at a place, and the window's
// visibility passed on to the performance pane. It writes nothing itself;
// every stored setting belongs to a pane.
//
// Its state must be made where the registry's default database is the
// settings database: the panes bind their queries when they are made.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "SettingsFeature/ExportPresetListFeature.h"
#include "SettingsFeature/ImportSourceListFeature.h"
#include "SettingsFeature/KeyboardSettingsFeature.h"
#include "SettingsFeature/LensCorrectionsFeature.h"
#include "SettingsFeature/PerformanceSettingsFeature.h"
#include "SettingsFeature/ProjectTemplatesFeature.h"
#include "SettingsFeature/SettingsFeatureFwd.h"
#include "SettingsFeature/TransferPresetListFeature.h"
#include "SettingsModel/ExportPreset.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/TransferPreset.h"

namespace pelora {

// The forward declaration fixes the underlying type as int, so another type would have to be named
// there too. A new section also needs a text below, and a place in the window's list and a title
// in SettingsWindowController.cpp.
enum class SettingsFeature::Section { projects, exports, lensCorrections, keyboard, performance, transfer, imports };

// A place in the settings window to open. Each alternative names either a whole section or one
// item within a list pane, and the root turns it into a selection, followed for items by a request
// to that pane.
struct SettingsFeature::DeepLink {
  struct section {
    Section value = Section::projects;
    PELORA_CASE(section, "section", value)
  };
  struct editExportPreset {
    // May be empty; the root passes it on unchecked.
    std::optional<ExportPreset::ID> id;
    PELORA_CASE(editExportPreset, "editExportPreset", id)
  };
  struct editTransferPreset {
    std::optional<TransferPreset::ID> id;
    PELORA_CASE(editTransferPreset, "editTransferPreset", id)
  };
  struct editImportSource {
    std::optional<ImportSource::ID> id;
    PELORA_CASE(editImportSource, "editImportSource", id)
  };
  // Carries no id, since the preset does not exist yet; the export pane is asked to make it.
  struct newExportPreset {
    PELORA_EMPTY_CASE(newExportPreset, "newExportPreset")
  };
  struct newTransferPreset {
    PELORA_EMPTY_CASE(newTransferPreset, "newTransferPreset")
  };
  // The first alternative is what a default link holds, so DeepLink{} means the projects section.
  // Moving another type to the front would change that.
  std::variant<section, editExportPreset, editTransferPreset, editImportSource, newExportPreset, newTransferPreset>
      value;
  PELORA_SINGLE_VALUE(DeepLink, value)

  // The section that shows what the link names.
  Section targetSection() const;
};

// Holds the panes by value, so copying the root copies every pane. A new pane needs a member here
// and in the PELORA_STATE list, a case in Action, and a scope in reduce; without the scope its
// actions would reach no reducer.
struct SettingsFeature::State {
  ProjectTemplatesFeature::State projects;
  ExportPresetListFeature::State exports;
  LensCorrectionsFeature::State lensCorrections;
  KeyboardSettingsFeature::State keyboard;
  PerformanceSettingsFeature::State performance;
  TransferPresetListFeature::State transfer;
  ImportSourceListFeature::State imports;
  // The pane shown; in memory only, so every run starts on New Projects.
  Section selection = Section::projects;

  // Every pane in its initial state, New Projects selected.
  State();
  // All five are spelled out because a declared destructor keeps the compiler from generating the
  // moves, and moving a State would then silently copy it.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();
  PELORA_STATE(State, projects, exports, lensCorrections, keyboard, performance, transfer, imports, selection)
};

// Wraps a direct change to a field of the root's state. It is applied before the panes and the
// root see the action.
struct SettingsFeature::binding {
  BindingAction<State> action;
  bool operator==(const binding&) const = default;
};
// The wrapped action is the pane's own; the scope in reduce unwraps it for the pane and wraps what
// the pane's effects send.
struct SettingsFeature::projects {
  ProjectTemplatesFeature::Action action;
  PELORA_CASE(projects, "projects", action)
};
// Has a defaulted comparison in place of PELORA_CASE, as binding, transfer and imports do; each of
// these four therefore has its own Dumper at the end of the file.
struct SettingsFeature::exports {
  ExportPresetListFeature::Action action;
  bool operator==(const exports&) const = default;
};
struct SettingsFeature::lensCorrections {
  LensCorrectionsFeature::Action action;
  PELORA_CASE(lensCorrections, "lensCorrections", action)
};
struct SettingsFeature::keyboard {
  KeyboardSettingsFeature::Action action;
  PELORA_CASE(keyboard, "keyboard", action)
};
struct SettingsFeature::performance {
  PerformanceSettingsFeature::Action action;
  PELORA_CASE(performance, "performance", action)
};
struct SettingsFeature::transfer {
  TransferPresetListFeature::Action action;
  bool operator==(const transfer&) const = default;
};
struct SettingsFeature::imports {
  ImportSourceListFeature::Action action;
  bool operator==(const imports&) const = default;
};
// Opens the window's content at a place: it changes the selection and, for a section link, empties
// that section's path.
struct SettingsFeature::requestDeepLink {
  DeepLink link;
  PELORA_CASE(requestDeepLink, "requestDeepLink", link)
};
struct SettingsFeature::windowVisibilityChanged {
  // False makes the root write the preset edits still waiting; both values go on to the
  // performance pane.
  bool isVisible = false;
  PELORA_CASE(windowVisibilityChanged, "windowVisibilityChanged", isVisible)
};
// A struct derived from the variant and not an alias for it, because an alias could not be
// declared ahead in SettingsFeatureFwd.h.
struct SettingsFeature::Action : std::variant<binding, projects, exports, lensCorrections, keyboard, performance,
                                              transfer, imports, requestDeepLink, windowVisibilityChanged> {
  PELORA_ACTION(Action)
};

// These texts follow the enumerators and are not the titles on screen: lensCorrections is
// "lensCorrections" here and "Lens Corrections" in the window.
PELORA_ENUM_TEXTS(SettingsFeature::Section, {projects, "projects"}, {exports, "exports"},
                  {lensCorrections, "lensCorrections"}, {keyboard, "keyboard"}, {performance, "performance"},
                  {transfer, "transfer"}, {imports, "imports"})

template <>
struct Dumper<SettingsFeature::binding> {
  // Writes the case name around the dumped inner action, in the form .binding(...); the three
  // below do the same for their panes.
  static void dump(std::string& out, const SettingsFeature::binding& a) {
    out += ".binding(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<SettingsFeature::exports> {
  static void dump(std::string& out, const SettingsFeature::exports& a) {
    out += ".exports(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<SettingsFeature::transfer> {
  static void dump(std::string& out, const SettingsFeature::transfer& a) {
    out += ".transfer(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<SettingsFeature::imports> {
  static void dump(std::string& out, const SettingsFeature::imports& a) {
    out += ".imports(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
