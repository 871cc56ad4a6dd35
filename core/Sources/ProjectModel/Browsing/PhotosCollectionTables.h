// The mirror of the photo library's albums and folders that hold project
// photos (`photosCollections`, `photosCollectionAssets`): ordinary tables of
// the project file, dropped and recreated empty at every opening.
#pragma once

#include <string_view>

namespace pelora {

class Connection;

// Inside a write: drops and recreates both tables and their index in
// `schema`. Throws the first error.
void createPhotosCollectionTables(Connection& connection, std::string_view schema = "main");

}  // namespace pelora
