// The two small files beside a project's database, so that a project can be
// listed and previewed without opening it: "Project.json" (its identifier,
// image count and creation date) and "Project.jpg" (its cover). Both are
// read and written through the registry's `projectFilesystemClient` at the
// time of each call.
#pragma once

#include <cstdint>
#include <optional>

#include "Coding/Data.h"
#include "Coding/Date.h"
#include "Coding/UUID.h"
#include "ImageEngine/Bitmap.h"
#include "ProjectStorage/ProjectLayout.h"

namespace pelora {

// "Project.json": one object whose members are written only when present,
// keys sorted, one per line, two-space indent, " : " between key and value:
//
//   {
//     "createdAt" : "2025-03-01T09:30:00Z",
//     "imageCount" : 3,
//     "uuid" : "6F1C0B1E-2A4D-4F0A-9C3B-1D2E3F405162"
//   }
//
// The UUID is upper case (lower case reads too); the date is UTC with whole
// seconds. Reading takes any subset of the keys (null reads as absent) and
// ignores others; a fraction of a second, a wrong member type or text that
// is not JSON reads as no sidecar at all.
struct ProjectSidecar {
  std::optional<UUID> uuid;
  std::optional<std::int64_t> imageCount;
  std::optional<Date> createdAt;

  Data encoded() const;
  static std::optional<ProjectSidecar> decode(const Data& bytes);

  // None when there is no file or it cannot be decoded; the client's read
  // error passes on.
  static std::optional<ProjectSidecar> read(const ProjectPackage& package);
  // Replaces the file atomically; the client's write error passes on.
  void write(const ProjectPackage& package) const;

  bool operator==(const ProjectSidecar&) const = default;
};

// "Project.jpg": JPEG bytes, kept as they are.
struct ProjectCoverImage {
  Data data;

  static constexpr int compressionQuality = 90;  // of 100

  // The image encoded at its own size (8-bit RGBA, RGB or grey; alpha is
  // dropped); none for another format or an empty image.
  static std::optional<ProjectCoverImage> fromImage(const Bitmap& image);
  // The decoded image as opaque 8-bit RGBA; none when the bytes are no JPEG.
  std::optional<Bitmap> image() const;

  // None when there is no file; the bytes are not checked.
  static std::optional<ProjectCoverImage> read(const ProjectPackage& package);
  void write(const ProjectPackage& package) const;

  bool operator==(const ProjectCoverImage&) const = default;
};

}  // namespace pelora
