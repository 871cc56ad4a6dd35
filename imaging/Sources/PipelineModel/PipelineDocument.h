// The pipelines one photo offers (one option per decoder that can read it,
// with the size that decoder yields) and the one in use.
#pragma once

#include <exception>
#include <optional>
#include <vector>

#include "Coding/Coding.h"
#include "ImageMetadata/PixelSize.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct PipelineOption {
  PixelSize orientedNativeSize;  // at native resolution, after orientation
  PipelineInputType pipelineInput;
  PELORA_RECORD(PipelineOption, orientedNativeSize, pipelineInput)
};

// Thrown when a document is asked to switch to an input it does not offer.
// `supportedInputs` is a set, held in the canonical order of
// PipelineInputType::allValues().
struct UnsupportedPipelineInputError : std::exception {
  PipelineInputType input;
  std::vector<PipelineInputType> supportedInputs;

  UnsupportedPipelineInputError() = default;
  UnsupportedPipelineInputError(PipelineInputType input, std::vector<PipelineInputType> supportedInputs);
  const char* what() const noexcept override { return "UnsupportedPipelineInputError"; }

  friend bool operator==(const UnsupportedPipelineInputError& a, const UnsupportedPipelineInputError& b);
  // A template, so that only units that code the error build its fields.
  template <class Self = UnsupportedPipelineInputError>
  static constexpr auto codingFields() {
    return std::make_tuple(field("input", &Self::input), field("supportedInputs", &Self::supportedInputs));
  }
};

// JSON: {"current": …, "options": [...]}; "current" is left out when absent
// and may be absent or null when read.
struct PipelineDocument {
  std::optional<PipelineDescriptor> current;
  std::vector<PipelineOption> options;

  PipelineDocument() = default;
  // `current`'s input must be offered by an option; a document breaking that
  // is reported as a programming error and kept as given.
  PipelineDocument(std::optional<PipelineDescriptor> current, std::vector<PipelineOption> options);
  // The first option's input, with the 2499 transform for a RAW decoder; the
  // empty document for an empty list.
  explicit PipelineDocument(std::vector<PipelineOption> options);

  static const PipelineDocument& empty();

  // Each input the options offer, once, in the canonical order.
  std::vector<PipelineInputType> supportedInputs() const;
  // The first option whose input is the current one's.
  std::optional<PipelineOption> currentOption() const;

  // Switches to `input`, keeping the current open-domain formation where
  // there is one. Throws UnsupportedPipelineInputError, leaving the document
  // unchanged, when no option offers the input.
  void selectInput(const PipelineInputType& input);
  // Takes the formation when an open-domain pipeline is current (the
  // display-domain formation meaning the 2499 transform); otherwise nothing.
  void selectFormation(const PipelineFormationType& formation);

  // The documents of the sample projects and previews.
  static const PipelineDocument& sampleDisplayDomain();
  static const PipelineDocument& sampleOpenDomain();
  // A 100 × 100 document whose current pipeline is `descriptor`.
  static PipelineDocument sample(const PipelineDescriptor& descriptor);

  PELORA_RECORD(PipelineDocument, current, options)
};

}  // namespace pelora
