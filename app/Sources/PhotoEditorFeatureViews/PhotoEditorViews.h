// The views of one photo's editor (PhotoEditorViewTypes.h) with the photo
// editor's feature defined: for units that make, scope or read the store
// the views are given.
#pragma once

#include "PhotoEditorFeature/PhotoEditorFeature.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
