// The executable's one application object, offscreen unless told otherwise,
// and the token sets the tests edit.
#pragma once

#include <QApplication>
#include <string>

#include "TokenTemplating/TokenTemplating.h"

namespace pelora::testing {

// The first caller creates the application, and later calls find it through
// QCoreApplication::instance(). argc and argv are static because QApplication keeps references to
// them for as long as it lives. The platform variable must be set before construction, which reads
// it; a value already in the environment wins.
inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "TokenTemplateFieldTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// key is copied into the first field, not moved, because the description after it still reads key.
inline TokenDefinition definition(std::string key, std::string label, std::string sample = "x") {
  return {key, std::move(label), "The " + key + " of the photo", std::move(sample), TokenDefinition::Kind::scalar};
}

// date, filename, ext, preset, exif:date, sequence: six keys, two with "da".
inline TokenSet exportLikeSet() {
  TokenSet set;
  set.id = "test";
  set.label = "Test";
  set.definitions = {definition("filename", "File Name", "DSC01"), definition("date", "Date", "2024-05-01"),
                     definition("ext", "Extension", "jpg"),      definition("preset", "Preset", "Archival"),
                     definition("exif:date", "Capture Date", "2024-04-30"),
                     definition("sequence", "Sequence", "1")};
  return set;
}

inline TokenSet numberedSet(int count) {
  TokenSet set;
  // A count of 3 gives key0, key1 and key2; zero or less gives a set with no definitions.
  for (int i = 0; i < count; ++i)
    set.definitions.push_back(definition("key" + std::to_string(i), "Key " + std::to_string(i)));
  return set;
}

}  // namespace pelora::testing
