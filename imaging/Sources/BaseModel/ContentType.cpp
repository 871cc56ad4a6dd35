/*
 * Builds each declared type from its identifier on the first call and hands out the same object by
 * reference on every later call.
 */
#include "BaseModel/ContentType.h"

namespace pelora {

const UTType& DeclaredContentTypes::photoEditorProject() {
  static const UTType type("org.quorvane.PhotoEditor.project");
  return type;
}

const UTType& DeclaredContentTypes::photoEditorPhoto() {
  static const UTType type("org.quorvane.PhotoEditor.photo");
  return type;
}

const UTType& DeclaredContentTypes::photoEditorSource() {
  static const UTType type("org.quorvane.PhotoEditor.source");
  return type;
}

}  // namespace pelora
