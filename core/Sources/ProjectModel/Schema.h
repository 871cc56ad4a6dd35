// The table declarations of a project database: every record through which
// the program reads and writes project rows.
#pragma once

#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ImportItemFacts.h"
#include "ProjectModel/ImportedLUT.h"
#include "ProjectModel/LightroomCollection.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/ProjectLook.h"
