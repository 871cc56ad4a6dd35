/*
 * Each query parses the raw template text afresh and keeps nothing between calls, so a changed
 * `rawValue` takes effect at once. The parsed template is read in two ways: as a set of token
 * keys, for the questions about what a template uses, and as path components made of segments, for
 * the checks on folders. A segment is either literal text or a token, and then its `text` is the
 * key. Parse errors do not stop any of these methods; problems() is where they are reported.
 */
#include "TransferTemplating/TransferPathTemplate.h"

#include <algorithm>

#include "TokenTemplating/TokenTemplating.h"
#include "TransferTemplating/TransferTemplateProblem.h"

namespace pelora {

std::string TransferTemplateProblem::message() const {
  if (const auto* issue = std::get_if<TemplateIssue>(&value)) return issue->message();
  if (const auto* folder = std::get_if<UnusableFolder>(&value))
    return "The path template names a folder \u201c" + folder->name + "\u201d, which can\u2019t be used.";
  // Reached for the Field alternative alone, which has the single value `tagsMissing`; a second
  // value would need its own text here.
  return "Tags are missing.";
}

const TokenSet& TransferPathTemplate::tokenSet() {
  // Built on the first call, and callers on other threads wait for that to finish. The reference
  // handed out stays valid until the program ends.
  static const TokenSet tokens = [] {
    using Kind = TokenDefinition::Kind;
    return TokenSet{
        "transferPath",
        "Transfer Tokens",
        {
            {"original", "Original Name", "Source file name with extension", "DSCF1283.RAF", Kind::scalar},
            {"filename", "Filename", "Source file name without extension", "DSCF1283", Kind::scalar},
            {"ext", "Extension", "Source file's extension", "RAF", Kind::scalar},
            {"path", "Source Path", "Source file's folder path", "DCIM/975_FUJI", Kind::scalar},
            {"tags", "Tags", "Words that describe this transfer", "Beach Day", Kind::scalar},
            {"seq", "Sequence", "The file's place in this transfer (3-digit)", "001", Kind::scalar},
            {"exif:date", "Capture Date", "Date the frame was taken (ISO)", "2026-08-21", Kind::scalar},
            {"exif:year", "Capture Year", "Year the frame was taken (4-digit)", "2026", Kind::scalar},
            {"exif:month", "Capture Month", "Month the frame was taken (2-digit)", "08", Kind::scalar},
            {"exif:day", "Capture Day", "Day the frame was taken (2-digit)", "21", Kind::scalar},
            {"exif:hour", "Capture Hour", "Hour the frame was taken, 24-hour (2-digit)", "14", Kind::scalar},
            {"exif:minute", "Capture Minute", "Minute the frame was taken (2-digit)", "05", Kind::scalar},
            {"exif:make", "Camera Make", "Camera manufacturer", "FUJIFILM", Kind::scalar},
            {"exif:model", "Camera Model", "Camera model", "GFX100RF", Kind::scalar},
        },
        {}};
  }();
  return tokens;
}

std::set<std::string> TransferPathTemplate::tokenKeys() const {
  return TemplateParser::parse(rawValue).templateValue.tokenKeys();
}

bool TransferPathTemplate::usesTags() const { return tokenKeys().contains("tags"); }

bool TransferPathTemplate::usesCaptureMetadata() const {
  auto keys = tokenKeys();
  // The prefix alone decides, so a key the token set lacks, such as "exif:serial", counts too.
  return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.starts_with("exif:"); });
}

std::vector<TransferTemplateProblem> TransferPathTemplate::problems(const std::optional<std::string>& tags) const {
  auto parsed = TemplateParser::parse(rawValue);
  std::vector<TransferTemplateProblem> found;
  for (auto& issue : parsed.issues(tokenSet())) found.push_back(TransferTemplateProblem::templateIssue(issue));
  // Only literal folders: what a token gives is known only per file, and
  // the run refuses such a file by itself.
  for (const auto& component : parsed.templateValue.pathComponents()) {
    std::string text;
    bool literal = true;
    for (const auto& segment : component.segments) {
      // One token is enough to take the folder out of this check: "..{ext}" is passed over.
      if (segment.isToken()) literal = false;
      else text += segment.text;
    }
    // Spaces and tabs at either end are trimmed when a component resolves.
    const auto first = text.find_first_not_of(" \t");
    // " .. " has its first mark at 1 and its last at 2, so substr(1, 2) gives "..". Blank text is
    // split off first because substr from npos would throw.
    text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (literal && (text == "." || text == "..")) {
      found.push_back(TransferTemplateProblem::unusableFolder(text));
      // The first such folder is reported and the rest are not looked at, so the list holds one
      // folder problem at most.
      break;
    }
  }
  if (parsed.templateValue.tokenKeys().contains("tags") && (!tags || tags->empty()))
    found.push_back(TransferTemplateProblem::fieldIssue(TransferTemplateProblem::Field::tagsMissing));
  return found;
}

std::string TransferPathTemplate::fixedFolderPath(const std::optional<std::string>& tags) const {
  auto components = TemplateParser::parse(rawValue).templateValue.pathComponents();
  // Relies on pathComponents() giving at least one component, since pop_back() needs a non-empty
  // list.
  components.pop_back();  // the file's own name
  std::string path;
  for (const auto& component : components) {
    std::string text;
    for (const auto& segment : component.segments) {
      if (!segment.isToken()) {
        text += segment.text;
      } else if (segment.text == "tags" && tags && !tags->empty()) {
        text += TokenTemplating::sanitizeFileName(*tags);
      } else {
        // Leaves with the finished folders and drops the text gathered for this one:
        // "Imports/Trip-{exif:year}/{original}" gives "Imports", not "Imports/Trip-".
        return path;
      }
    }
    // An empty component adds neither text nor a "/", so the result has no doubled or leading
    // separator from it.
    if (text.empty()) continue;
    if (!path.empty()) path += '/';
    path += TokenTemplating::replacingControlCharacters(text);
  }
  return path;
}

}  // namespace pelora
