/*
 * Parses naming templates, checks them against a token set and resolves them to text or to a file
 * path. The parser turns a string into literal and token segments plus a list of errors, and the
 * later steps work on the segments alone. Plain rendering joins the segment values, while path
 * resolution first splits the template at its slashes and then resolves each component with its
 * own rules for separators and empty values. Values come from a resolver; a key it does not answer
 * goes to the fallback. Helpers for free names, file names and calendar patterns complete the set.
 */
#include "TokenTemplating/TokenTemplating.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pelora {

std::set<std::string> TokenSet::keys() const {
  std::set<std::string> keys;
  for (const auto& definition : definitions) keys.insert(definition.key);
  return keys;
}

// The first definition with the key wins. The pointer leads into the set itself, so it must not
// outlive the set or a change to its definitions.
const TokenDefinition* TokenSet::definition(std::string_view key) const {
  for (const auto& definition : definitions)
    if (definition.key == key) return &definition;
  return nullptr;
}

std::string TokenFallback::textFor(std::string_view key) const {
  switch (kind) {
    case Kind::literal:
      return text;
    case Kind::empty:
      return {};
    case Kind::token:
      return "{" + std::string(key) + "}";
  }
  // Reached only if kind holds a value outside the enumerators.
  return {};
}

const std::string& TemplateIssue::message() const {
  return std::visit([](const auto& issue) -> const std::string& { return issue.message; }, payload);
}

// Parse errors come before unknown tokens, each group in the order of the text. A token that is
// unknown and used twice is reported twice.
std::vector<TemplateIssue> TemplateParseResult::issues(const TokenSet& tokenSet) const {
  std::vector<TemplateIssue> issues;
  for (const auto& error : errors) issues.push_back({error});
  for (auto& error : templateValue.validate(tokenSet)) issues.push_back({std::move(error)});
  return issues;
}

namespace TemplateParser {

// Accepts any input: a faulty brace is recorded with its byte range and kept as literal text.
// "a{{b}-{c}" gives the literal "a{b}-", the token "c" and one error for the brace at 4 to 5.
TemplateParseResult parse(std::string_view text) {
  TemplateParseResult result;
  result.templateValue.raw = std::string(text);
  auto& segments = result.templateValue.segments;
  std::string buffer;
  // Called before a token and at the end only, so two literals never stand next to each other. The
  // clear puts the moved-from buffer back into a known state.
  auto flush = [&] {
    if (!buffer.empty()) segments.push_back(TemplateSegment::literal(std::move(buffer)));
    buffer.clear();
  };
  auto error = [&](std::size_t begin, std::size_t end, const char* message) {
    result.errors.push_back({begin, end, message});
  };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '{' && i + 1 < n && text[i + 1] == '{') {
      buffer += '{';
      i += 2;
    } else if (c == '}' && i + 1 < n && text[i + 1] == '}') {
      buffer += '}';
      i += 2;
    } else if (c == '{' && i + 1 == n) {
      error(i, n, "Unmatched '{'");
      buffer += '{';
      i = n;
    } else if (c == '{') {
      std::size_t next = text.find_first_of("{}", i + 1);
      if (next == std::string_view::npos) {
        error(i, n, "Unmatched '{'");
        buffer.append(text.substr(i));
        i = n;
      } else if (text[next] == '{') {
        // The error covers the text up to the second brace, which may open a token of its own and
        // is therefore scanned again.
        error(i, next, "Unmatched '{'");
        buffer.append(text.substr(i, next - i));
        i = next;
      } else if (next == i + 1) {
        error(i, i + 2, "Empty token");
        buffer += "{}";
        i += 2;
      } else {
        flush();
        segments.push_back(TemplateSegment::token(std::string(text.substr(i + 1, next - i - 1))));
        i = next + 1;
      }
    } else if (c == '}') {
      error(i, i + 1, "Unmatched '}'");
      buffer += '}';
      ++i;
    } else {
      buffer += c;
      ++i;
    }
  }
  flush();
  return result;
}

}  // namespace TemplateParser

std::vector<Template::ValidationError> Template::validate(const TokenSet& tokenSet) const {
  std::vector<ValidationError> errors;
  for (const auto& segment : segments)
    if (segment.isToken() && !tokenSet.definition(segment.text))
      errors.push_back({segment.text, "Unknown token '" + segment.text + "'"});
  return errors;
}

// Keeps repeats and the order of the text, unlike the set built from it below.
std::vector<std::string> Template::tokenKeyList() const {
  std::vector<std::string> keys;
  for (const auto& segment : segments)
    if (segment.isToken()) keys.push_back(segment.text);
  return keys;
}

std::set<std::string> Template::tokenKeys() const {
  auto list = tokenKeyList();
  return {list.begin(), list.end()};
}

std::string Template::render(const TokenResolver& resolver, const TokenFallback& fallback) const {
  return evaluate(resolver, fallback).first;
}

// The text is complete even when tokens fail: the fallback fills each gap, and every failed use
// adds an error of its own.
std::pair<std::string, std::vector<Template::EvaluationError>> Template::evaluate(
    const TokenResolver& resolver, const TokenFallback& fallback) const {
  std::string text;
  std::vector<EvaluationError> errors;
  for (const auto& segment : segments) {
    if (!segment.isToken()) {
      text += segment.text;
    } else if (auto value = resolver.resolve(segment.text)) {
      text += *value;
    } else {
      text += fallback.textFor(segment.text);
      errors.push_back({segment.text, "Unresolved token '" + segment.text + "'"});
    }
  }
  return {std::move(text), std::move(errors)};
}

// Splits at slashes in literals only; a slash inside a token's key does not divide. "a/{b}c//d"
// gives four components: "a", "{b}c", an empty one and "d". There is at least one component, even
// for an empty template.
std::vector<Template::PathComponent> Template::pathComponents() const {
  std::vector<PathComponent> components;
  PathComponent current;
  auto close = [&] {
    components.push_back(std::move(current));
    current = {};
  };
  for (const auto& segment : segments) {
    if (segment.isToken()) {
      current.segments.push_back(segment);
      current.tokenKeys.insert(segment.text);
      continue;
    }
    std::string_view rest = segment.text;
    bool first = true;
    while (true) {
      std::size_t slash = rest.find('/');
      std::string_view piece = rest.substr(0, slash);
      // Each piece after the first follows a slash, so the component before it ends here. The
      // first piece continues the current one, which may already hold a token.
      if (!first) close();
      first = false;
      if (!piece.empty()) current.segments.push_back(TemplateSegment::literal(std::string(piece)));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  close();
  return components;
}

namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Every character of the literal is one of the separators (all ASCII, so a
// byte test is a scalar test: no byte of a multi-byte character matches).
bool isSeparatorLiteral(std::string_view text, std::string_view separators) {
  if (text.empty()) return false;
  for (char c : text)
    if (separators.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace

// Separators wait in pending until a value follows, so an empty token does not leave a doubled
// separator. With "-" as separator, "{a}-{b}-{c}" and the values "x", "" and "z", the first "-"
// waits, the second is ignored and the result is "x-z".
std::string Template::PathComponent::resolve(const TokenResolver& resolver, const TokenFallback& fallback,
                                             std::string_view separators) const {
  std::string output;
  std::optional<std::string> pending;
  bool suppressed = false;
  bool endedOnSeparator = false;
  for (const auto& segment : segments) {
    endedOnSeparator = false;
    std::string value;
    if (segment.isToken()) {
      // An empty answer from the resolver still counts as an answer: the fallback is not asked,
      // and the token is treated as empty.
      if (auto resolved = resolver.resolve(segment.text)) {
        value = std::move(*resolved);
      } else {
        value = fallback.textFor(segment.text);
        // The fallback may contain the key, so "{a/b}" becomes "{a-b}" and adds no folder. An
        // empty fallback skips this step, which would turn it into "Untitled".
        if (!value.empty()) value = TokenTemplating::sanitizeFileName(value);
      }
      if (value.empty()) {
        suppressed = true;
        continue;
      }
    } else if (isSeparatorLiteral(segment.text, separators)) {
      endedOnSeparator = true;
      // The first of several waiting separators is kept. After an empty token with none waiting,
      // the separator is dropped, so "{a}-{b}" with an empty first value starts directly with the
      // second.
      if (!pending && !suppressed) pending = segment.text;
      continue;
    } else {
      value = segment.text;
    }
    if (pending) output += *pending;
    output += value;
    pending.reset();
    suppressed = false;
  }
  // A separator the template itself ends on is kept, as in "{a}-", unless an empty token came
  // after the last written value.
  if (endedOnSeparator && !suppressed && pending) output += *pending;
  // Literals are the user's own text, but a tab, line break or NUL must not
  // reach a file name either: the system would read "..<NUL>" as "..".
  return TokenTemplating::replacingControlCharacters(trimmedSpacesAndTabs(output));
}

std::string Template::resolvePath(const TokenResolver& resolver, const TokenFallback& fallback,
                                  std::string_view separators) const {
  std::string path;
  for (const auto& component : pathComponents()) {
    std::string name = component.resolve(resolver, fallback, separators);
    // Components that come out empty vanish together with their slash, so a doubled or leading
    // slash in the template leaves no trace in the path.
    if (name.empty()) continue;
    if (!path.empty()) path += '/';
    path += name;
  }
  return path;
}

// The order of the resolvers is their priority. An empty string counts as a value and ends the
// search; only a missing value moves on to the next.
std::optional<std::string> LayeredTokenResolver::resolve(std::string_view key) const {
  for (const auto& resolver : resolvers_)
    if (auto value = resolver->resolve(key)) return value;
  return std::nullopt;
}

std::optional<std::string> SampleTokenResolver::resolve(std::string_view key) const {
  if (const auto* definition = tokenSet_.definition(key)) return definition->sampleValue;
  return std::nullopt;
}

std::optional<std::string> DictionaryTokenResolver::resolve(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

namespace TokenProbing {

ProbeExhausted::ProbeExhausted(std::int64_t limit)
    : limit(limit), message_("No free name was found up to number " + std::to_string(limit) + ".") {}

// Returns the lowest number from 1 up to and including the limit for which none of the candidates
// is taken. One taken name rules out the whole number, and a number without candidates counts as
// free.
ProbeResult probe(std::int64_t limit, const std::function<std::vector<std::string>(std::int64_t)>& candidates,
                  const std::function<bool(const std::string&)>& isTaken) {
  // A limit below 1 is a mistake of the caller and stops the program; running out of numbers is an
  // ordinary result.
  if (limit < 1) {
    std::fprintf(stderr, "TokenProbing::probe: the limit %lld is below 1\n", static_cast<long long>(limit));
    std::abort();
  }
  for (std::int64_t n = 1; n <= limit; ++n) {
    bool taken = false;
    for (const auto& candidate : candidates(n))
      if (isTaken(candidate)) {
        taken = true;
        break;
      }
    if (!taken) return n;
  }
  return ProbeExhausted(limit);
}

}  // namespace TokenProbing

namespace TokenTemplating {

bool isControlCharacter(char c) {
  // Where char is signed, the bytes of "é" are negative and would pass the test for below 0x20;
  // the cast keeps them out.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string replacingControlCharacters(std::string_view text) {
  // Bytes below 0x80 never occur inside a multi-byte UTF-8 character, so
  // replacing bytes replaces exactly the control characters.
  std::string result(text);
  for (char& c : result)
    if (isControlCharacter(c)) c = '-';
  return result;
}

// Slashes and colons become "-", then blanks at both ends and dots at the start go: " ../a:b "
// turns into "-a-b".
std::string sanitizeFileName(std::string_view value) {
  std::string text(value);
  for (char& c : text)
    if (c == '/') c = '-';
  for (char& c : text)
    if (c == ':') c = '-';
  std::string_view trimmed = trimmedSpacesAndTabs(text);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  // Nothing is left of a value made of blanks or dots, such as "...", and a file still needs a
  // name.
  if (trimmed.empty()) return "Untitled";
  // After the trim, so tabs at the ends still go rather than turn into "-".
  return replacingControlCharacters(trimmed);
}

// The keys with a fixed date pattern; any other key gives no value. The views point at string
// literals, so they stay valid after the key is gone.
std::optional<std::string_view> calendarTokenPattern(std::string_view key) {
  if (key == "date") return "yyyy-MM-dd";
  if (key == "year") return "yyyy";
  if (key == "month") return "MM";
  if (key == "day") return "dd";
  return std::nullopt;
}

std::string formatDate(Date date, std::string_view pattern, const Locale& locale, const TimeZone& timeZone) {
  return formatDateWithPattern(date, pattern, locale, timeZone);
}

}  // namespace TokenTemplating

}  // namespace pelora
