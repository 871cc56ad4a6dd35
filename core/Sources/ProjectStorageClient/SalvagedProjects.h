// What a project's fresh database holds of a damaged one, told in the
// photographer's words: photos, ratings, edits, groups and looks, not rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace pelora {

class Connection;

// The sentence of what was kept and what is lost, from the fresh database
// (`fresh`, its carry-over done), what was read of each table (`tables`)
// and the stand-ins put back (`standIns`): "200 photos and their ratings,
// edits and groups were kept, and the 9 looks; the edits of 12 photos are
// lost." A photo put back as a stand-in lost its rating, a group its name; the photos without
// an edit lost theirs when the edits were not all read; the photos without
// a file lost it when the files or the photos' links to them were not all
// read. What cannot be counted (a table whose pages were not all read, of
// which nothing kept tells what it held) "may be lost": "some of the looks
// may be lost". With nothing lost: "All that it held was kept: ...".
std::string describeSalvagedProject(Connection& fresh, const std::vector<CarriedTable>& tables,
                                    const ProjectStandIns& standIns);

}  // namespace pelora
