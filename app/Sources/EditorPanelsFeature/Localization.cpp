/*
 * Turns a key into translated UTF-8 text by asking Qt's installed translators.
 */
#include "EditorPanelsFeature/Localization.h"

#include <QCoreApplication>

namespace pelora {

std::string localizedText(std::string_view key) {
  // A string_view need not end in the null that translate() relies on.
  const std::string terminated(key);
  return QCoreApplication::translate(editorPanelsTranslationContext, terminated.c_str()).toStdString();
}

}  // namespace pelora
