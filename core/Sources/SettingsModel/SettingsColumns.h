// Column forms the settings records share: a machine identifier is stored as
// its text unchanged and any text reads back as one.
#pragma once

#include "Database/ValueColumns.h"
#include "DistributionClient/DistributionEnvironment.h"

PELORA_SINGLE_VALUE_COLUMN(pelora::MachineID);
