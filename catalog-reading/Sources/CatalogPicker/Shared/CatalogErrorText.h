// What a catalog's database or file error says to the user: the reason only,
// in a short phrase, while the statement and the paths stay in the log.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

// Which errors are the catalog's own: those of its database, or those and
// the errors of its file.
enum class CatalogErrorKinds { database, databaseAndFile };

// The reason of a database or file error: SQLite's own message ("file is not
// a database", "no such table: Adobe_images"), the column of a row that
// cannot be read with what is wrong with it, or the system's text of a file
// error ("No such file or directory"). Nothing for any other error, and for
// a file error when only database errors count.
std::optional<std::string> catalogErrorReason(const std::exception_ptr& error,
                                              CatalogErrorKinds kinds = CatalogErrorKinds::databaseAndFile);

// When `error` has a reason above: logs it whole under `what` (a phrase
// naming the operation and its catalog) and answers "<lead>: <reason>.";
// nothing otherwise.
std::optional<std::string> catalogErrorSentence(const std::exception_ptr& error, std::string_view lead,
                                                std::string_view what,
                                                CatalogErrorKinds kinds = CatalogErrorKinds::databaseAndFile);

}  // namespace pelora
