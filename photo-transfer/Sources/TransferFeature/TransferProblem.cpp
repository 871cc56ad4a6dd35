/*
 * Turns a problem into the text of its warning line: text() visits the variant, and TextOf answers
 * for each alternative. An alternative added to the variant needs an overload that accepts it, or
 * the visit does not compile.
 */
#include "TransferFeature/TransferProblem.h"

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "URL/URL.h"

namespace pelora {

namespace {

// The last path component of the folder a root's text spells.
std::string folderName(const RootURL& root) { return root.url().lastPathComponent(); }

struct TextOf {
  std::string operator()(const TransferProblem::Unavailable& problem) const {
    return "The destination folders can\u2019t be reached: " + problem.message;
  }
  std::string operator()(const VolumeProblem& problem) const {
    if (const auto* nested = std::get_if<VolumeProblem::Nested>(&problem.value)) {
      return "You\u2019ve chosen multiple destinations, but one folder is inside the other. (" +
             folderName(nested->inner) + " is inside " + folderName(nested->outer) + ")";
    }
    // Nested has returned above, so this takes TooSmall for granted; std::get would throw on a
    // third kind.
    const auto& tooSmall = std::get<VolumeProblem::TooSmall>(problem.value);
    const auto& volume = tooSmall.volume;
    std::string label = volume.name ? *volume.name : volume.url.lastPathComponent();
    std::string text = label + " needs " + formatByteCount(tooSmall.requiredBytes) + " but only has " +
                       formatByteCount(tooSmall.freeBytes) + " available.";
    // One root adds nothing; two roots add "2 copies on this volume", which explains a need larger
    // than the survey alone.
    if (volume.roots.size() >= 2)
      text += " You\u2019ve chosen to make " + std::to_string(volume.roots.size()) + " copies on this volume.";
    return text;
  }
  std::string operator()(const TransferTemplateProblem& problem) const {
    if (const auto* issue = std::get_if<TemplateIssue>(&problem.value)) return issue->message();
    // What passes both tests is taken to be the missing tags value, the last line's text.
    if (std::holds_alternative<TransferTemplateProblem::UnusableFolder>(problem.value)) return problem.message();
    return "You\u2019re using `{tags}` but no value is set.";
  }
};

}  // namespace

std::string TransferProblem::text() const { return std::visit(TextOf{}, value); }

}  // namespace pelora
