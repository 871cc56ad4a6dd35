// The rows of the edit list that hold a panel (RowLayerViewTypes.h) with
// their features and the layer editors' views defined: for units that make,
// scope or read the stores the rows are given.
#pragma once

#include "DetailEditorFeature/EditList/LayerEditorViews.h"
#include "DetailEditorFeature/EditList/NodeLayerFeature.h"
#include "DetailEditorFeature/EditList/RowLayerFeatures.h"
#include "DetailEditorFeature/EditList/RowLayerViewTypes.h"
