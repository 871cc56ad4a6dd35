/*
 * Builds the two callbacks through which rendering reads and stores lookup tables in a project's
 * database. Both capture the database by value, so they can outlive this call.
 */
#include "ProjectModel/PipelineResourcesProvider.h"

#include <utility>

#include "ProjectModel/ImportedLUT.h"

namespace pelora {

PipelineResourcesProviderClient projectPipelineResourcesProvider(Database database, LUTURLResolver resolveURL) {
  auto getColorCubeSource = [database, resolveURL = std::move(resolveURL)](const ColorCubeSource& source) {
    const URL* url = source.asSourceURL();
    if (!url) return source;
    auto stored = database.read([&](Connection& connection) { return findImportedLUT(connection, *url); });
    // The project's copy wins over the resolver, which is asked only after the read has ended.
    if (stored) {
      if (auto cube = stored->parsedColorCube()) return ColorCubeSource::parsed(std::move(*cube));
      return ColorCubeSource::sourceData(stored->sourceData);
    }
    // The resolver may be an empty function, and calling that would throw std::bad_function_call.
    if (resolveURL) {
      if (auto resolved = resolveURL(*url)) return ColorCubeSource::sourceURL(std::move(*resolved));
    }
    return source;
  };
  auto setColorCubeSource = [database](const URL& url, const ParsedColorCube& cube) {
    database.write([&](Connection& connection) { upsertImportedLUT(connection, url, cube); });
  };
  return {.getColorCubeSource = std::move(getColorCubeSource), .setColorCubeSource = std::move(setColorCubeSource)};
}

}  // namespace pelora
