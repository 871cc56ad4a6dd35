// The display graph of a version-0 edit: an ordered list of colour gradings
// and a switch for the whole. Only a whole edits document holds one, and no
// upgrade reads it; it is here so that such a document decodes and encodes
// whole.
#pragma once

#include <variant>
#include <vector>

#include "Coding/UUID.h"
#include "EditsModelV0/DocumentShapes.h"

namespace pelora::v0 {

struct DisplayGraphDocument {
  // {"id", "name", "values", "branch"}, identified by `id` (nothing makes
  // the ids of a graph distinct).
  struct Grading {
    struct Gain : AmountRecord<Gain> {
      PELORA_PAYLOAD_CASE("gain")
    };
    struct Lift : AmountRecord<Lift> {
      PELORA_PAYLOAD_CASE("lift")
    };
    struct Offset : AmountRecord<Offset> {
      PELORA_PAYLOAD_CASE("offset")
    };
    struct Power : AmountRecord<Power> {
      PELORA_PAYLOAD_CASE("power")
    };
    struct Saturation : AmountRecord<Saturation> {
      PELORA_PAYLOAD_CASE("saturation")
    };
    // One parameter with its record; no document holds one.
    using Component = std::variant<Gain, Lift, Offset, Power, Saturation>;

    struct Values {
      Gain gain;
      Lift lift;
      Offset offset;
      Power power;
      Saturation saturation;
      PELORA_RECORD(Values, gain, lift, offset, power, saturation)
    };

    UUID id;
    Text name;
    Values values;
    bool branch = true;
    PELORA_RECORD(Grading, id, name, values, branch)
    PELORA_PAYLOAD_CASE("grading")

    // A new "Color Grade": an id from the UUID generator dependency, gain,
    // power and saturation 1.0, lift and offset 0, everything enabled.
    // Nothing in the system makes one.
    static Grading newGrading();
  };

  // Grading is the one kind of node: {"grading": {"_0": <grading>}}.
  using Node = std::variant<Grading>;

  std::vector<Node> nodes;
  bool branch = true;
  PELORA_RECORD(DisplayGraphDocument, nodes, branch)
};

}  // namespace pelora::v0

namespace pelora {
PELORA_V0_CODED_OUT_OF_LINE(v0::DisplayGraphDocument)
}  // namespace pelora
