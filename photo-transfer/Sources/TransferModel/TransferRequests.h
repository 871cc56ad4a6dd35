// What the transfer user interface hands to the transfer client: a survey
// of a source against its destinations, one copy run, and what the user said
// about this one transfer.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/FileKind.h"
#include "TransferCore/SourceRoot.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferRunID.h"
#include "TransferModel/TransferSettings.h"
#include "URL/URL.h"

namespace pelora {

struct SurveyRequest {
  // The folder or camera to survey.
  SourceRoot source;
  FileKindFilter kinds;
  // The roots against which earlier deliveries are looked up.
  std::vector<RootURL> destinations;
  // Files already delivered to every destination are set aside instead of
  // included.
  bool isIncremental = false;
  bool operator==(const SurveyRequest&) const = default;
};

// What follows a transfer; the run feature carries it out. Not coded.
struct TransferNextStep {
  // Show the result in the file manager.
  struct Reveal {
    bool operator==(const Reveal&) const = default;
  };
  // Open the result with the application at this file URL.
  struct Open {
    URL application;
    bool operator==(const Open&) const = default;
  };
  std::variant<Reveal, Open> value;

  static TransferNextStep reveal() { return {Reveal{}}; }
  static TransferNextStep open(URL application) { return {Open{std::move(application)}}; }

  bool operator==(const TransferNextStep&) const = default;
  // The case's position, then the application.
  void hashInto(Hasher& hasher) const {
    hasher.combineBits(value.index());
    if (const auto* open = std::get_if<Open>(&value)) hasher.combineBits(std::hash<URL>()(open->application));
  }
};

struct TransferContext {
  // Words that describe this transfer, for the "tags" token; none when the
  // user gave none (the form trims the field and never gives "").
  std::optional<std::string> tags;
  std::optional<TransferNextStep> nextStep;
  bool operator==(const TransferContext&) const = default;
};

struct CopyRequest {
  TransferRunID runID;
  // Its included files are copied; its root is the source.
  SourceSurvey survey;
  TransferSettings settings;
  TransferContext context;
  bool operator==(const CopyRequest&) const = default;
};

}  // namespace pelora
