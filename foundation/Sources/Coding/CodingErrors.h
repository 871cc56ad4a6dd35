// The errors of encoding and decoding. Decoding throws and never returns a
// half-built value; every error carries the coding path of the failing place
// (for example "value.amount" or "nodes[2].tool").
#pragma once

#include <stdexcept>
#include <string>

namespace pelora {

class DecodingError : public std::runtime_error {
 public:
  enum class Kind { keyNotFound, typeMismatch, valueNotFound, dataCorrupted };

  DecodingError(Kind kind, std::string path, std::string description);

  Kind kind() const { return kind_; }
  const std::string& codingPath() const { return path_; }
  const std::string& description() const { return description_; }

 private:
  Kind kind_;
  std::string path_;
  std::string description_;
};

const char* toString(DecodingError::Kind kind);

// A value that has no JSON form (a non-finite number, for example).
class EncodingError : public std::runtime_error {
 public:
  EncodingError(std::string path, std::string description);
  const std::string& codingPath() const { return path_; }
  const std::string& description() const { return description_; }

 private:
  std::string path_;
  std::string description_;
};

}  // namespace pelora
