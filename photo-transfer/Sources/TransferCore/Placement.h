// Where below each destination root a copied file goes. A run asks its
// placement once per file for the file's inputs (what it needs to know of
// the file, such as metadata read from it), then for the file's relative
// destination path, which it claims under every root.
#pragma once

#include <concepts>
#include <exception>
#include <string>

#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceSurvey.h"
#include "URL/URL.h"

namespace pelora {

// Obtaining the inputs of the file at `url` failed; `message` says why. Or,
// made by `templateRefused`, the path template itself cannot place the file
// (it is not valid, or gives a path that would write outside the roots):
// then the file's metadata is not at fault, and its row must not say so.
class PlacementError : public std::exception {
 public:
  PlacementError(URL url, std::string message);
  static PlacementError templateRefused(URL url, std::string message);
  const URL& url() const { return url_; }
  const std::string& message() const { return message_; }
  bool isTemplateRefusal() const { return isTemplateRefusal_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const PlacementError& a, const PlacementError& b) {
    return a.url_ == b.url_ && a.message_ == b.message_;
  }

 private:
  URL url_;
  std::string message_;
  std::string description_;
  bool isTemplateRefusal_ = false;
};

// `inputs` may block and throws PlacementError; `relativePath` gives a plain
// "/"-separated path (not percent-encoded) and never fails.
template <class P>
concept Placement = requires(const P& placement, const SourceFile& file, const SourceSurvey& survey,
                             const typename P::Inputs& inputs) {
  { placement.inputs(file) } -> std::same_as<typename P::Inputs>;
  { placement.relativePath(file, survey, inputs) } -> std::convertible_to<std::string>;
};

// Keeps the source's own folder layout: a camera file goes to its decoded
// relative path, a folder file to its path below the survey's root.
struct MirrorPlacement {
  struct Inputs {
    bool operator==(const Inputs&) const = default;
  };
  Inputs inputs(const SourceFile&) const { return {}; }
  std::string relativePath(const SourceFile& file, const SourceSurvey& survey, const Inputs&) const {
    return survey.root.relativePath(file);
  }
};

static_assert(Placement<MirrorPlacement>);

}  // namespace pelora
