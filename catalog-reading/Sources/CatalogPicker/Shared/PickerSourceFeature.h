// What the sources of the catalog picker (a folder, a Lightroom Classic
// catalog) have alike around their sidebar and grid: the actions every
// source has, its remembered position and its alerts. A source's feature
// derives from PickerSourceCases over its sidebar and grid features, the
// contents its sidebar is made from and the file its "Add" hands over, and
// names these cases in its Action beside its own. The reducer of the shared
// cases is in PickerSourceFeatureDefinitions.h: a sidebar choice is
// remembered and becomes the grid's scope, the grid's filter and sort are
// remembered, a failed photo load alerts, and "Cancel" and an alert's
// "Close" end the picker with `didCancel`.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "CatalogPicker/PickerPosition.h"
#include "Coding/Coding.h"
#include "FeatureStore/Presentation.h"
#include "URL/URL.h"

namespace pelora {

// The one button a source's alert may carry: "Close", which ends the picker.
enum class PickerAlertAction { closeButtonTapped };
PELORA_ENUM_TEXTS(PickerAlertAction, {closeButtonTapped, "closeButtonTapped"})

// An alert titled `title` with the error's text and "Close".
AlertState<PickerAlertAction> closingPickerAlert(std::string title, std::string message);

// The preference key of a source's remembered position: `prefix` and the
// percent-encoded path of `url`, every "." written "%2E".
std::string pickerPositionKey(std::string_view prefix, const URL& url);

template <class Sidebar, class Grid, class Contents, class File>
struct PickerSourceCases {
  using SidebarFeature = Sidebar;
  using GridFeature = Grid;
  using AlertAction = PickerAlertAction;
  // Where the photographer left the source: the sidebar row, the filter
  // and the sort.
  using Position = PickerPosition<typename decltype(Sidebar::State::selection)::value_type, typename Grid::Filter>;

  static constexpr const char* photosAlertTitle = "The photos could not be read.";

  struct Delegate {
    struct didAdd {
      std::vector<File> files;
      PELORA_UNLABELLED_CASE(didAdd, "didAdd", files)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didAdd, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  // The view came on screen: the source starts reading.
  struct task {
    bool operator==(const task&) const = default;
  };
  // The source's contents, or the error's text.
  struct contentsLoaded {
    std::variant<Contents, std::string> result;
    const std::string* error() const { return std::get_if<std::string>(&result); }
    bool operator==(const contentsLoaded&) const = default;
  };
  struct sidebar {
    typename Sidebar::Action action;
    bool operator==(const sidebar&) const = default;
  };
  struct grid {
    typename Grid::Action action;
    bool operator==(const grid&) const = default;
  };
  struct addButtonTapped {
    PELORA_EMPTY_CASE(addButtonTapped, "addButtonTapped")
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct alert {
    PresentationAction<AlertAction> action;
    bool operator==(const alert&) const = default;
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
};

}  // namespace pelora
