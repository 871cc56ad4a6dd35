/*
 * Reports settings written to a node of another tool, and instantiates `toolControl` from the same
 * tool list as the header's extern declarations, so each has its definition.
 */
#include "EditorPanelsFeature/EditorPanelFeature/ToolControl.h"

namespace pelora {

void detail::reportToolControlMismatch(const std::string& expected, const IntermediateNode& node) {
  reportIssue("A write of " + expected + " settings reached a node that holds " + describeCase(node.tool) +
              "; the node's tool is left as it is and only its switch is written.");
}

#define PELORA_TOOL_CONTROL(T) template Shared<Control<T>> toolControl<T>(const Shared<IntermediateNode>&);
PELORA_EDIT_TOOLS(PELORA_TOOL_CONTROL)
#undef PELORA_TOOL_CONTROL

}  // namespace pelora
