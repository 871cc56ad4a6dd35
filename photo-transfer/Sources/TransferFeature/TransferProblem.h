// What keeps a transfer from starting, as the transfer form and the transfer
// preset settings form show it: a problem of the destination volumes, of the
// path template or a value it needs, or destinations that cannot be reached
// at all.
#pragma once

#include <string>
#include <variant>

#include "TransferCore/DestinationVolumes.h"
#include "TransferTemplating/TransferTemplateProblem.h"

namespace pelora {

struct TransferProblem {
  // The destination volumes could not be resolved; `message` is the
  // system's text of the failure.
  struct Unavailable {
    std::string message;
    bool operator==(const Unavailable&) const = default;
  };
  std::variant<Unavailable, VolumeProblem, TransferTemplateProblem> value;

  static TransferProblem unavailable(std::string message) { return {Unavailable{std::move(message)}}; }
  static TransferProblem volume(VolumeProblem problem) { return {std::move(problem)}; }
  static TransferProblem templateProblem(TransferTemplateProblem problem) { return {std::move(problem)}; }

  // The warning line's text:
  //   unavailable: "The destination folders can’t be reached: <message>"
  //   tags missing: "You’re using `{tags}` but no value is set."
  //   a template issue or an unusable folder: its message, verbatim
  //   too small: "<volume> needs <required> but only has <free> available."
  //     and, with two or more roots on the volume, " You’ve chosen to make
  //     <n> copies on this volume."; the volume is its name, else the last
  //     component of its mount point, the sizes in decimal units
  //   nested: "You’ve chosen multiple destinations, but one folder is inside
  //     the other. (<inner> is inside <outer>)", each folder by its last
  //     path component.
  std::string text() const;

  // Same case, equal payloads.
  bool operator==(const TransferProblem&) const = default;
};

}  // namespace pelora
