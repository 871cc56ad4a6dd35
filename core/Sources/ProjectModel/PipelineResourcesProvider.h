// The open project's answer to the render service's lookup-table questions:
// a table named by its file is answered from the project's own copy of that
// file (`importedLUTs`), so that rendering works without the file itself,
// and a newly chosen table file is copied into the project.
#pragma once

#include <functional>
#include <optional>

#include "Database/Database.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "URL/URL.h"

namespace pelora {

// Where a file the project holds no copy of can be found instead (the
// application's own copies of the tables it ships); none for any other file.
using LUTURLResolver = std::function<std::optional<URL>(const URL&)>;

// The provider of the project whose database is `database`; the project
// opener installs it as the project's `pipelineResourcesProviderClient`.
//
// getColorCubeSource: a parsed table or a table's bytes come back unchanged,
// the database untouched. A file is looked up by its name alone (its folder
// plays no part), in one read: a stored copy with title, data and dimension
// answers `parsed`; one lacking any of them answers its bytes
// (`sourceData`); without a copy, the resolver's URL, or else the source
// unchanged. A failed read is thrown, never answered by the resolver.
//
// setColorCubeSource: in one write, bookmarks the file, reads its bytes
// through the bookmark and stores them with the parsed table under the
// file's name, replacing the copy of any file of that name (whose id stays).
// A file that cannot be bookmarked or read throws before anything is
// written; a failed write throws and leaves the table as it was.
PipelineResourcesProviderClient projectPipelineResourcesProvider(Database database, LUTURLResolver resolveURL);

}  // namespace pelora
