/*
 * Puts an editor's groups into one stack that fills the body, so that a single call disables them
 * all.
 */
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

#include "EditorControls/ToolLayouts.h"

namespace pelora {

ToolEditorBody::ToolEditorBody(const std::vector<QWidget*>& groups, QWidget* parent) : QWidget(parent) {
  stack_ = new ToolsStack(groups);
  detail::fillWith(this, stack_);
}

void ToolEditorBody::setChainEnabled(bool isEnabled) { stack_->setEnabled(isEnabled); }

}  // namespace pelora
