// What the command line asks the application to open.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pelora {

// What the command line asks of the program itself: "--help" (or "-h") and
// "--version" are answered on `out` before anything else happens, without a
// window or a display, also while another instance runs. Answers the exit
// status when one of them was asked, else nothing. Arguments after "--" are
// file names, never options.
std::optional<int> answerProgramOptions(const std::vector<std::string>& arguments, std::FILE* out);

// The help and the version, as the options print them.
std::string programHelpText();
std::string programVersionText();

// An argument that looks like an option but is none of ours nor the
// toolkit's (which took its own before): the first such, before any "--".
std::optional<std::string> unknownOption(const std::vector<std::string>& arguments);

// The file paths among the arguments left once the toolkit took its own
// options: a path stays as given; a file URL, as the desktop entry's %U
// passes what the file manager opens, becomes its decoded local path. URLs
// of other schemes, or of another host, cannot be opened and are dropped
// with a log message. A first "--" ends the options and is no path.
std::vector<std::string> launchPaths(const std::vector<std::string>& arguments);

}  // namespace pelora
