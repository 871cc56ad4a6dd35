// The files of a connected camera once listed, apart from the device's own
// objects: where each lies (card slot and path below it), its size, date and
// content type, and how to read a byte range of it; the catalog of a camera
// and the progress of its listing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "TransferCamera/CameraDevice.h"
#include "TransferCore/SourceContent.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct CameraFile {
  // What one streaming read asks of a camera at least: 2 MiB.
  static constexpr std::int64_t readBlockSize = 2'097'152;

  // The top-level folder that holds the file (each card slot or storage of
  // a camera is one); none for a file with no named folder above it.
  std::optional<std::string> slotName;
  // The folders between the slot folder and the file, then its name,
  // joined by "/".
  std::string relativePath;
  std::int64_t byteCount = 0;
  std::optional<Date> creationDate;
  // From the file name's extension, else from the type the camera reports.
  std::optional<UTType> contentType;
  // Asks the camera for `length` bytes at `offset`; the completion runs
  // once, on a thread of the device.
  RangeRequest request;

  // From the folder names (root first; unnamed folders skipped) and a file
  // name: the first folder is the slot, the rest and the name the path.
  static CameraFile make(const std::vector<std::optional<std::string>>& folders, const std::string& name,
                         std::int64_t byteCount, std::optional<Date> creationDate, std::optional<UTType> contentType,
                         RangeRequest request);
  // From a device's item; the request reads through the device and holds
  // the item (and a spool of its own) for as long as the value lives.
  static CameraFile make(const std::shared_ptr<CameraDevice>& device, const std::shared_ptr<const CameraItem>& item);

  // The type of a camera file: its name's extension's, else the reported
  // MIME type's.
  static std::optional<UTType> contentTypeOf(const std::string& name, const std::optional<std::string>& mimeType);
};

struct CameraCatalog {
  // In the order the camera session lists them.
  std::vector<CameraFile> files;
  // How many files the camera itself reports, when it reports any.
  std::optional<std::int64_t> reportedFileCount;
};

struct CameraListingProgress {
  std::int64_t listedFileCount = 0;
  std::optional<std::int64_t> reportedFileCount;

  // listed ÷ reported, at most 1; none when the report is absent or below 1.
  std::optional<double> fraction() const;
  bool operator==(const CameraListingProgress&) const = default;
};

namespace TransferCamera {
// The distinct slot names of the files, ascending (canonical code-point
// order); files without a slot add none.
std::vector<std::string> slotNames(const std::vector<CameraFile>& files);
}  // namespace TransferCamera

}  // namespace pelora
