// `MetadataReader`: asks a file for metadata field by field through one
// backend. The reader learns the file's content type, lets the backend say
// which fields it serves for such a file, and asks it for those only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CameraMetadata/MetadataValues.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// A backend that reads fields from files (ExifTool, image codecs, XMP
// sidecars). Shared between concurrent reads: its operations are const and
// must be safe from any thread.
class MetadataBackend {
 public:
  virtual ~MetadataBackend() = default;
  virtual std::string name() const = 0;
  // Whether this backend serves `field` for files of `contentType`.
  virtual bool supports(AnyMetadataField field, const UTType& contentType) const = 0;
  // Reads the fields it said it serves. May block; throws on failure.
  virtual MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const = 0;
};

// A backend that serves nothing.
class UnavailableBackend final : public MetadataBackend {
 public:
  explicit UnavailableBackend(std::string name = "Unavailable") : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  bool supports(AnyMetadataField, const UTType&) const override { return false; }
  MetadataValues read(const std::vector<AnyMetadataField>&, const URL&) const override { return {}; }

 private:
  std::string name_;
};

// The file system reports no content type for the URL.
class CameraMetadataError : public std::exception {
 public:
  enum class Kind { unknownContentType };
  static CameraMetadataError unknownContentType(URL url) { return {Kind::unknownContentType, std::move(url)}; }

  Kind kind;
  URL url;

  const char* what() const noexcept override { return "CameraMetadataError.unknownContentType"; }
  friend bool operator==(const CameraMetadataError& a, const CameraMetadataError& b) {
    return a.kind == b.kind && a.url == b.url;
  }

 private:
  CameraMetadataError(Kind kind, URL url) : kind(kind), url(std::move(url)) {}
};

// Which requested fields a backend serves, each listed once, in request order.
struct ReadPlan {
  std::string backend;
  std::vector<AnyMetadataField> supported;
  std::vector<AnyMetadataField> unsupported;
  bool operator==(const ReadPlan&) const = default;
};

class MetadataReader {
 public:
  explicit MetadataReader(std::shared_ptr<const MetadataBackend> backend) : backend_(std::move(backend)) {}

  const MetadataBackend& backend() const { return *backend_; }

  // Reads `fields` of the file on a task of the pool (never on the caller's
  // thread) and waits for it. The backend is called once, with the fields it
  // serves, and not at all when it serves none; the fields it does not serve
  // are the result's `unsupported`. Throws the content-type query's FileError,
  // CameraMetadataError for a file without a content type, or the backend's
  // error, unchanged.
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const;
  // The same read on the calling thread, for callers that are background
  // threads of their own: a read handed to the pool waits for one of its
  // threads, which a system short of threads may not give while the pool's
  // threads all wait on work of their own.
  MetadataValues readOnThisThread(const std::vector<AnyMetadataField>& fields, const URL& url) const;

  ReadPlan plan(const std::vector<AnyMetadataField>& fields, const UTType& contentType) const;

 private:
  std::shared_ptr<const MetadataBackend> backend_;
};

}  // namespace pelora
