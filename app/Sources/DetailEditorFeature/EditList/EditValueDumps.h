// The dumps and diffs of the edit values every component holds (the graphs
// with every tool's settings, the formations, the inputs, the balance),
// compiled once (EditValueDumps.cpp, GraphDumps.cpp). The layer editors' state, actions and
// test snapshots dump the photo, its components and its looks, each of which
// holds these; instantiated in each of those units, they cost twenty
// seconds and most of a gigabyte there.
#pragma once

#include <string>

#include "BalanceModel/BalanceValues.h"
#include "Dumping/Dump.h"
#include "EditingComponents/EditComponents.h"
#include "EditsModel/Tools/IntermediateGraph.h"

// The graphs and their nodes, with every tool (GraphDumps.cpp), and the rest
// (EditValueDumps.cpp): in one unit they would take half a minute.
#define PELORA_GRAPHS_DUMPED(X) X(IntermediateGraph) X(IntermediateNode)
#define PELORA_EDIT_VALUES_DUMPED(X) X(EditFormations) X(EditInputs) X(EditLensCorrections) X(BalanceValues)

namespace pelora {

#define PELORA_EDIT_VALUE_DUMPS(T)                                        \
  extern template void dumpInto<T>(std::string&, const T&);              \
  extern template void diffInto<T>(DiffLines&, const std::string&, const T&, const T&);
PELORA_GRAPHS_DUMPED(PELORA_EDIT_VALUE_DUMPS)
PELORA_EDIT_VALUES_DUMPED(PELORA_EDIT_VALUE_DUMPS)
#undef PELORA_EDIT_VALUE_DUMPS

}  // namespace pelora
