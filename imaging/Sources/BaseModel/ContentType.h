// `ContentType`: a file's content type held as its uniform type identifier
// text, as project records, filters and imports store it, with the
// conversions to the platform's `UTType` and the membership tests over
// collections of content types. Also the three content types the
// application declares.
#pragma once

#include <algorithm>
#include <string>

#include "Coding/Coding.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct ContentType {
  std::string identifier;

  ContentType() = default;
  // Any text makes a content type.
  explicit ContentType(std::string identifier) : identifier(std::move(identifier)) {}
  explicit ContentType(const UTType& type) : identifier(type.identifier()) {}

  const std::string& rawValue() const { return identifier; }
  // The platform type of this identifier. An identifier the type table does
  // not declare still gives a type, one that conforms only to itself.
  UTType utType() const { return UTType(identifier); }

  // JSON: the bare identifier string. Equality and hashing: the identifier,
  // exactly (case-sensitive).
  PELORA_SINGLE_VALUE(ContentType, identifier)
  // By identifier, so that sets of content types are ordered.
  friend auto operator<=>(const ContentType&, const ContentType&) = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(identifier);
  }
};

// Whether some element names exactly `type`.
template <class Collection>
bool containsExactly(const Collection& types, const UTType& type) {
  return std::any_of(std::begin(types), std::end(types),
                     [&](const ContentType& element) { return element.identifier == type.identifier(); });
}

// Whether some element names `type` or a type it conforms to.
template <class Collection>
bool accepts(const Collection& types, const UTType& type) {
  if (containsExactly(types, type)) return true;
  return std::any_of(std::begin(types), std::end(types),
                     [&](const ContentType& element) { return type.conforms(element.utType()); });
}

// The content types the application declares: project and photo packages,
// and the JSON source document.
struct DeclaredContentTypes {
  static const UTType& photoEditorProject();  // "org.quorvane.PhotoEditor.project", a package
  static const UTType& photoEditorPhoto();    // "org.quorvane.PhotoEditor.photo", a package
  static const UTType& photoEditorSource();   // "org.quorvane.PhotoEditor.source", JSON
};

}  // namespace pelora
