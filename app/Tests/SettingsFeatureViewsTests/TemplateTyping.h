// Typing into a naming field the way a person does: one key at a time to
// whatever widget has the keyboard, with the completion list coming and
// going, and with the application free to deliver what it has queued
// (stored values coming back) between keys.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>

#include "TokenTemplateField/TokenTemplateEditor.h"

namespace pelora::testing {

// Each character of `keys` is one key press; '\r' presses Return (which
// commits the highlighted completion while the list is up). After key i,
// `between(i)` runs. Keys go to the application's focus widget, so a list
// that took the keyboard would swallow them; the editor must keep it.
inline void typeKeys(TokenTemplateEditor* editor, const std::string& keys,
                     const std::function<void(std::size_t)>& between, bool* listWasShown = nullptr) {
  editor->setFocus(Qt::OtherFocusReason);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_EQ(target, editor) << "the keyboard left the field before key " << i;
    const char c = keys[i];
    if (c == '\r')
      QTest::keyClick(target, Qt::Key_Return);
    else
      QTest::keyClick(target, c);
    if (listWasShown && editor->autocomplete().isShown()) *listWasShown = true;
    if (between) between(i);
  }
}

// Clears the field through the keyboard, as a user would.
inline void clearByKeys(TokenTemplateEditor* editor) {
  editor->setFocus(Qt::OtherFocusReason);
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Backspace);
}

}  // namespace pelora::testing
