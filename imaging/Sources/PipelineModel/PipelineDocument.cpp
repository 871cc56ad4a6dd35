/*
 * Holds the list of decoder options for a photo and moves the current pipeline between them. The
 * selecting methods build the new descriptor with PipelineDescriptor::make, so the pairing of
 * input and formation follows its rules. Options are matched by their input alone, and the size is
 * just carried along. An empty `current` is a normal state that the readers and selectors test
 * before they dereference it.
 */
#include "PipelineModel/PipelineDocument.h"

#include <algorithm>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

UnsupportedPipelineInputError::UnsupportedPipelineInputError(PipelineInputType input,
                                                             std::vector<PipelineInputType> supportedInputs)
    : input(std::move(input)), supportedInputs(std::move(supportedInputs)) {}

bool operator==(const UnsupportedPipelineInputError& a, const UnsupportedPipelineInputError& b) {
  return a.input == b.input && a.supportedInputs == b.supportedInputs;
}

PipelineDocument::PipelineDocument(std::optional<PipelineDescriptor> current, std::vector<PipelineOption> options)
    : current(std::move(current)), options(std::move(options)) {
  // The parameters share the members' names and have already been moved from, so the body must go
  // through `this->` to see the stored values.
  if (this->current) {
    PipelineInputType input = this->current->inputType();
    bool offered = std::any_of(this->options.begin(), this->options.end(),
                               [&](const PipelineOption& option) { return option.pipelineInput == input; });
    if (!offered) reportIssue("A pipeline document's current pipeline uses an input none of its options offers.");
  }
}

PipelineDocument::PipelineDocument(std::vector<PipelineOption> list) : options(std::move(list)) {
  // With an empty list `current` keeps its empty default, and front() must not be called. The
  // absent formation lets `make` choose: a first option of usingLibRAW gives libRAW2499, a
  // display-domain one gives the display-domain descriptor.
  if (!options.empty()) current = PipelineDescriptor::make(options.front().pipelineInput, std::nullopt);
}

const PipelineDocument& PipelineDocument::empty() {
  static const PipelineDocument document;
  return document;
}

std::vector<PipelineInputType> PipelineDocument::supportedInputs() const {
  std::vector<PipelineInputType> inputs;
  // Walking the canonical list instead of the options gives both the order and the removal of
  // duplicates: options for usingLibRAW, usingCIRAW and usingLibRAW again yield usingCIRAW,
  // usingLibRAW.
  for (const auto& candidate : PipelineInputType::allValues()) {
    if (std::any_of(options.begin(), options.end(),
                    [&](const PipelineOption& option) { return option.pipelineInput == candidate; }))
      inputs.push_back(candidate);
  }
  return inputs;
}

std::optional<PipelineOption> PipelineDocument::currentOption() const {
  if (!current) return std::nullopt;
  PipelineInputType input = current->inputType();
  for (const auto& option : options)
    if (option.pipelineInput == input) return option;
  // Reached when no option offers the current input, which is possible because the constructor
  // keeps such a document and the fields are public.
  return std::nullopt;
}

void PipelineDocument::selectInput(const PipelineInputType& input) {
  // The check comes before any assignment to `current`, which is what leaves the document
  // unchanged on a throw.
  auto supported = supportedInputs();
  if (std::find(supported.begin(), supported.end(), input) == supported.end())
    throw UnsupportedPipelineInputError(input, std::move(supported));
  // A formation carries over only between two RAW decoders: libRAWLUT switched to usingCIRAW
  // becomes ciRAWLUT. Coming from the display domain or from no pipeline there is none to keep,
  // and testing `current` here also guards the dereference in the other branch.
  if (input.isDisplayDomain() || !current || current->isDisplayDomain()) {
    current = PipelineDescriptor::make(input, std::nullopt);
  } else {
    current = PipelineDescriptor::make(input, current->formationType());
  }
}

void PipelineDocument::selectFormation(const PipelineFormationType& formation) {
  if (!current || current->isDisplayDomain()) return;
  // The input is passed back unchanged and is open-domain at this point, so the result stays
  // open-domain whatever the formation.
  current = PipelineDescriptor::make(current->inputType(), formation);
}

const PipelineDocument& PipelineDocument::sampleDisplayDomain() {
  static const PipelineDocument document(PipelineDescriptor::displayDomain(),
                                         {PipelineOption{{2000, 1333}, PipelineInputType::displayDomainInput()}});
  return document;
}

const PipelineDocument& PipelineDocument::sampleOpenDomain() {
  static const PipelineDocument document(PipelineDescriptor::libRAW2499(),
                                         {PipelineOption{{5952, 3968}, PipelineInputType::usingLibRAW()},
                                          PipelineOption{{5952, 3968}, PipelineInputType::usingCIRAW()}});
  return document;
}

PipelineDocument PipelineDocument::sample(const PipelineDescriptor& descriptor) {
  return PipelineDocument(descriptor, {PipelineOption{{100, 100}, descriptor.inputType()}});
}

}  // namespace pelora
