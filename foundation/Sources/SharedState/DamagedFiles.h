// The files the application keeps for itself (its preferences, the lists and
// settings it writes) are read back at every launch. One it could not have
// written is damaged: it is set aside under a dated name, byte for byte, the
// reader starts from its defaults, and the next change writes a fresh file,
// so nothing the reader did not understand is written back and nothing is
// lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelora {

// Sets the damaged file at `path` aside (setDamagedFileAside of
// AtomicFiles, dated by the DateGenerator dependency) and logs why, with the
// name it was kept under. A file that cannot be moved is logged and left.
void keepDamagedFileAside(const std::filesystem::path& path, const std::string& reason);

// The text of one of those files, read as readUserFileIfPresent reads it
// (nothing when there is no file; FileError for one that cannot be read, a
// FIFO, a folder or one larger than `maximumBytes`). Text nested deeper than
// any JSON the application writes (checkJSONNesting) is damaged: it is kept
// aside as above and the answer is nothing.
std::optional<std::string> readOwnJSONFile(const std::filesystem::path& path, std::uint64_t maximumBytes);

}  // namespace pelora
