// The lens-correction switches of an edit: one control per correction source
// (DNG opcode list, the maker's embedded data, Lensfun) and the container's
// own switch; fourteen Booleans in all, every one on by default.
#pragma once

#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/Tools/LensCorrections.h"

namespace pelora {

struct EditLensCorrections {
  Control<DNGCorrections> dngCorrections = Control<DNGCorrections>::defaultValue();
  Control<EmbeddedCorrections> embeddedCorrections = Control<EmbeddedCorrections>::defaultValue();
  Control<LensfunCorrections> lensfunCorrections = Control<LensfunCorrections>::defaultValue();
  bool isEnabled = true;

  static const EditLensCorrections& defaultValue();

  // Modified when any switch is off; reset turns every switch on.
  bool isModified() const;
  void reset();

  bool operator==(const EditLensCorrections&) const = default;
  // Documents written before embedded corrections existed lack that key; they
  // read with every embedded switch on. (A template, so that only units
  // that code the record build its fields.)
  template <class T = EditLensCorrections>
  static auto codingFields() {
    return std::make_tuple(
        field("dngCorrections", &T::dngCorrections),
        field("embeddedCorrections", &T::embeddedCorrections)
            .withFallback(Control<EmbeddedCorrections>::defaultValue()),
        field("lensfunCorrections", &T::lensfunCorrections),
        field("isEnabled", &T::isEnabled));
  }
};

PELORA_CODED_ONCE(EditLensCorrections)

}  // namespace pelora
