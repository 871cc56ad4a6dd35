// What the transfer tokens are answered from for one file: the transfer
// (its tags), the file (its name, folders and place in the survey) and the
// facts its metadata holds (capture time, camera).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Calendar/TimeZone.h"
#include "CameraMetadata/MetadataFields.h"
#include "Coding/Date.h"
#include "TokenTemplating/TokenTemplating.h"
#include "TransferCore/FileKind.h"

namespace pelora {

// One per transfer.
struct TransferBatchContext {
  // As entered; none when the user gave none.
  std::optional<std::string> tags;
  bool operator==(const TransferBatchContext&) const = default;
};

// One per source file.
struct TransferItemContext {
  // The file's name with its extension, without it, and the extension
  // without the dot ("" when none).
  std::string original;
  std::string filename;
  std::string ext;
  FileKind kind = FileKind::other;
  // The folders between the surveyed root and the file, joined with "/";
  // "" for a file directly in the root.
  std::string directory;
  // The file's photo position in the survey, from 1.
  std::int64_t position = 1;
  bool operator==(const TransferItemContext&) const = default;
};

// The facts of one file that only its metadata holds; all absent when no
// metadata is read.
struct TemplatePlacementInputs {
  // The capture time as the camera's clock read it, with no zone.
  std::optional<DateTimeOriginalValue> captureDate;
  // The offset from UTC recorded with it.
  std::optional<TimeZone> captureOffset;
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> serial;

  // The capture instant in `captureOffset`, else in `fallback`; none without
  // a capture date or for components that make no date.
  std::optional<Date> captureDateIn(const TimeZone& fallback) const;

  bool operator==(const TemplatePlacementInputs&) const = default;
};

// Keys compare exactly. "tags", "filename" and the camera's make, model and
// serial are made path-safe ("/" and ":" become "-", ends trimmed, leading
// "." dropped, "Untitled" for nothing left); "path" keeps its "/" so that it
// makes folders; "seq" is the position with at least three digits; the
// capture tokens ("exif:date" 2026-08-21, "exif:year" … "exif:minute") give
// the camera's clock reading as recorded, whatever its offset, and none
// without a capture date. "exif:serial" is answered but is not among the
// transfer tokens, so templates that use it are reported.
class TransferTokenResolver final : public TokenResolver {
 public:
  TransferTokenResolver(TransferBatchContext context, TransferItemContext item, TemplatePlacementInputs inputs)
      : context_(std::move(context)), item_(std::move(item)), inputs_(std::move(inputs)) {}
  std::optional<std::string> resolve(std::string_view key) const override;

 private:
  TransferBatchContext context_;
  TransferItemContext item_;
  TemplatePlacementInputs inputs_;
};

}  // namespace pelora
