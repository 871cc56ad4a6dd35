// What the command line asks the application to open.
#pragma once

#include <string>
#include <vector>

namespace pelora {

// The file paths among the arguments left once the toolkit took its own
// options: a path stays as given; a file URL, as the desktop entry's %U
// passes what the file manager opens, becomes its decoded local path. URLs
// of other schemes, or of another host, cannot be opened and are dropped
// with a log message.
std::vector<std::string> launchPaths(const std::vector<std::string>& arguments);

}  // namespace pelora
