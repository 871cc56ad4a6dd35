// A source's scan split into the files a transfer takes, those the choice
// of kinds leaves out and, for an incremental transfer, those earlier
// transfers already delivered to every destination; with what the ledger
// knows of each file and the photo positions that path templates number by.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "TransferCore/FileKind.h"
#include "TransferCore/PriorDeliveries.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceRoot.h"
#include "TransferCore/SourceScan.h"
#include "URL/URL.h"

namespace pelora {

class TransferLedger;

struct SourceSurvey {
  SourceRoot root;
  // What is to be transferred, in scan order.
  std::vector<SourceFile> included;
  // Files in scope of a kind not included, in scan order; after a selection
  // also the included files it dropped, behind them.
  std::vector<SourceFile> excluded;
  // Files whose earlier copies cover every destination (incremental surveys
  // with a ledger only).
  std::vector<SourceFile> previouslyTransferred;
  // Files of included kinds that the scan found but could not examine, in
  // scan order: a transfer lists each as failed, with its reason.
  std::vector<UnreadableFile> unreadable;
  // Per source file URL, what the ledger knew of it (surveys with a ledger).
  std::map<URL, PriorDelivery> priorDeliveries;
  // Per path key of an included file (a camera file's decoded relative path,
  // a folder file's normalised file-system path), its photo's position from
  // 1: files that differ only in extension share one.
  std::map<std::string, std::int64_t> photoPositions;

  // A survey of ready lists; the photo positions are computed from
  // `included`.
  SourceSurvey(SourceRoot root, std::vector<SourceFile> included, std::vector<SourceFile> excluded,
               std::vector<SourceFile> previouslyTransferred, std::map<URL, PriorDelivery> priorDeliveries);
  // Compiled once, in SourceSurvey.cpp: the four lists and two maps are
  // copied and destroyed in most units of the transfer form.
  SourceSurvey(const SourceSurvey&);
  SourceSurvey(SourceSurvey&&) noexcept;
  SourceSurvey& operator=(const SourceSurvey&);
  SourceSurvey& operator=(SourceSurvey&&) noexcept;
  ~SourceSurvey();

  // Every entry in `kinds.scope` and `kinds.include` is included; the other
  // entries in scope are excluded; entries out of scope are in no list.
  static SourceSurvey of(const SourceScan& scan, const FileKindFilter& kinds);
  // As `of`, with the earlier deliveries the ledger knows of the included
  // files judged against `destinations`; when `isIncremental`, fully
  // covered files move to `previouslyTransferred`. One ledger lookup per
  // included file, one after another, blocking the calling task; the first
  // failing lookup is thrown and no survey is made.
  static SourceSurvey of(const SourceScan& scan, const FileKindFilter& kinds, const TransferLedger& ledger,
                         const std::vector<RootURL>& destinations, bool isIncremental);

  // The survey narrowed to the included files whose URLs are in `urls`; the
  // others are appended to `excluded`. The unreadable files stay.
  SourceSurvey selecting(const std::set<URL>& urls) const;
  std::int64_t includedByteCount() const;
  // The file's photo position; 1 for a file not included.
  std::int64_t photoPosition(const SourceFile& file) const;

  bool operator==(const SourceSurvey&) const = default;
};

}  // namespace pelora
