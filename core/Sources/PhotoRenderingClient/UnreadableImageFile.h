// Which failures of a render say that the photo's file cannot be read as an
// image: the readers' verdicts on what the file holds (damaged, cut short,
// of a kind Pelora does not read, too large to decode), and what stands in
// the file's place when that is no file Pelora may read (a folder, a FIFO,
// a loop of links, a file it may not read: "“IMG_1.DNG” is a folder, not a
// photo."). A display shows
// such a photo as one that could not be read, with the sentence; any other
// failure (a cancellation, the system's refusal of a thread or a process, a
// file that cannot be reached, a want of memory) says nothing of the file.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace pelora {

// The sentence for the photographer ("The file could not be read as an
// image: the RAW image data is damaged.") when `error` is such a verdict;
// nothing for any other error and for an empty pointer.
std::optional<std::string> unreadableImageFileSentence(const std::exception_ptr& error);

}  // namespace pelora
