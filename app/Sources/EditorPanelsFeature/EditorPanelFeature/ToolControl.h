// A look-graph node seen as the `Control` of one tool's settings: the shared
// value a node editor edits. Reading gives the node's settings when the node
// holds tool T, else T's default settings, with the node's own switch in
// both cases. Writing stores the settings when the node holds T (else the
// tool is left alone and the write is reported: an editor outlived the tool
// it was built for) and then, in both cases, the switch. So a node editor's
// own switch is the node's switch.
#pragma once

#include <string>
#include <variant>

#include "Dumping/Dump.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "EditsModel/Control.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "IssueReporting/IssueReporting.h"
#include "SharedState/Shared.h"

namespace pelora {

namespace detail {
void reportToolControlMismatch(const std::string& expected, const IntermediateNode& node);
}  // namespace detail

template <class T>
  requires Defaultable<T>
Shared<Control<T>> toolControl(const Shared<IntermediateNode>& node) {
  return node.computed(
      [](const IntermediateNode& n) {
        const T* settings = std::get_if<T>(&n.tool);
        return Control<T>{settings ? *settings : T::defaultValue(), n.isEnabled};
      },
      [](IntermediateNode& n, const Control<T>& control) {
        if (T* settings = std::get_if<T>(&n.tool))
          *settings = control.value;
        else
          detail::reportToolControlMismatch(shortTypeName(typeid(T)), n);
        n.isEnabled = control.isEnabled;
      });
}

// Every tool's, compiled once (ToolControl.cpp): each instantiation builds a
// computed view with its own lens, which cost the units that build node
// editors half a gigabyte.
#define PELORA_TOOL_CONTROL(T) extern template Shared<Control<T>> toolControl<T>(const Shared<IntermediateNode>&);
PELORA_EDIT_TOOLS(PELORA_TOOL_CONTROL)
#undef PELORA_TOOL_CONTROL

}  // namespace pelora
