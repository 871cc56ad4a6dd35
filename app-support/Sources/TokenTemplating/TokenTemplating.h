// A token template is text in which names in braces stand for values:
// "{preset}/{filename}.{ext}". "{{" and "}}" write a literal brace. Parsing
// never fails: syntax problems are listed and their text stays literal, so a
// template with errors still renders. Which keys exist is a `TokenSet`; where
// their values come from is a `TokenResolver`. Everything here is a pure
// function of values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Calendar/Locale.h"
#include "Calendar/TimeZone.h"
#include "Coding/Coding.h"
#include "Coding/Date.h"

namespace pelora {

// -- Vocabulary ----------------------------------------------------------------

struct TokenDefinition {
  // Stored as "scalar" / "sequence". A sequence is a counter chosen by
  // probing for a free name.
  enum class Kind { scalar, sequence };

  std::string key;
  std::string label;
  std::string description;
  std::string sampleValue;
  Kind kind = Kind::scalar;

  bool operator==(const TokenDefinition&) const = default;
};
PELORA_ENUM_TEXTS(TokenDefinition::Kind, {scalar, "scalar"}, {sequence, "sequence"})

struct TokenGroup {
  std::string label;
  std::vector<std::string> keys;
  bool operator==(const TokenGroup&) const = default;
};

struct TokenSet {
  std::string id;
  std::string label;
  std::vector<TokenDefinition> definitions;
  std::vector<TokenGroup> groups;

  std::set<std::string> keys() const;
  // The first definition with exactly this key.
  const TokenDefinition* definition(std::string_view key) const;

  bool operator==(const TokenSet&) const = default;
};

// Answers the value of a key, or nothing when it has none. The empty text is
// a value.
class TokenResolver {
 public:
  virtual ~TokenResolver() = default;
  virtual std::optional<std::string> resolve(std::string_view key) const = 0;
};

// What stands in for a token the resolver does not answer: the given text,
// nothing, or the token's own notation "{key}".
struct TokenFallback {
  enum class Kind { literal, empty, token };
  Kind kind = Kind::empty;
  std::string text;  // of `literal`

  static TokenFallback literal(std::string text) { return {Kind::literal, std::move(text)}; }
  static TokenFallback empty() { return {Kind::empty, {}}; }
  static TokenFallback token() { return {Kind::token, {}}; }

  std::string textFor(std::string_view key) const;
  bool operator==(const TokenFallback&) const = default;
};

// -- Templates -----------------------------------------------------------------

struct TemplateSegment {
  enum class Kind { literal, token };
  Kind kind = Kind::literal;
  // The literal text, or the token's key exactly as between the braces.
  std::string text;

  static TemplateSegment literal(std::string text) { return {Kind::literal, std::move(text)}; }
  static TemplateSegment token(std::string key) { return {Kind::token, std::move(key)}; }
  bool isToken() const { return kind == Kind::token; }
  bool operator==(const TemplateSegment&) const = default;
};

// A syntax error over the byte range [begin, end) of the raw text. Braces
// are ASCII, so the range never splits a character.
struct TemplateParseError {
  std::size_t begin = 0;
  std::size_t end = 0;
  // "Unmatched '{'", "Unmatched '}'" or "Empty token".
  std::string message;
  bool operator==(const TemplateParseError&) const = default;
};

struct Template {
  struct ValidationError {
    std::string key;
    std::string message;  // "Unknown token '<key>'"
    bool operator==(const ValidationError&) const = default;
    friend auto operator<=>(const ValidationError&, const ValidationError&) = default;
  };
  struct EvaluationError {
    std::string key;
    std::string message;  // "Unresolved token '<key>'"
    bool operator==(const EvaluationError&) const = default;
  };
  // The part of a template between two "/"; may be empty.
  struct PathComponent {
    std::vector<TemplateSegment> segments;
    std::set<std::string> tokenKeys;

    // One file or folder name: separator-only literals next to a token that
    // came out empty collapse, fallback texts are sanitised, spaces and tabs
    // are trimmed at both ends and control characters become "-".
    std::string resolve(const TokenResolver& resolver, const TokenFallback& fallback,
                        std::string_view separators) const;
    bool operator==(const PathComponent&) const = default;
  };

  // " -_.,": the characters that may collapse around empty tokens.
  static std::string_view defaultSeparators() { return " -_.,"; }

  std::string raw;
  std::vector<TemplateSegment> segments;

  std::vector<ValidationError> validate(const TokenSet& tokenSet) const;
  // Every token key in order, repeats kept.
  std::vector<std::string> tokenKeyList() const;
  std::set<std::string> tokenKeys() const;
  // Literals unchanged, each token its value or the fallback's text.
  std::string render(const TokenResolver& resolver, const TokenFallback& fallback) const;
  std::pair<std::string, std::vector<EvaluationError>> evaluate(const TokenResolver& resolver,
                                                                const TokenFallback& fallback) const;
  // Split at every "/" of literal text; never empty.
  std::vector<PathComponent> pathComponents() const;
  // The resolved components, empty ones dropped, joined with "/".
  std::string resolvePath(const TokenResolver& resolver, const TokenFallback& fallback,
                          std::string_view separators = defaultSeparators()) const;

  bool operator==(const Template&) const = default;
};

struct TemplateIssue {
  std::variant<TemplateParseError, Template::ValidationError> payload;
  const std::string& message() const;
  bool operator==(const TemplateIssue&) const = default;
};

struct TemplateParseResult {
  Template templateValue;
  std::vector<TemplateParseError> errors;

  // The parse errors, then one issue per token the set does not define.
  std::vector<TemplateIssue> issues(const TokenSet& tokenSet) const;
};

namespace TemplateParser {
TemplateParseResult parse(std::string_view text);
}

// -- General resolvers ---------------------------------------------------------

// The first answer of its resolvers, asked in order; nothing when none
// answers (also for an empty list).
class LayeredTokenResolver final : public TokenResolver {
 public:
  explicit LayeredTokenResolver(std::vector<std::shared_ptr<const TokenResolver>> resolvers)
      : resolvers_(std::move(resolvers)) {}
  std::optional<std::string> resolve(std::string_view key) const override;

 private:
  std::vector<std::shared_ptr<const TokenResolver>> resolvers_;
};

// The sample value of the set's first definition of the key, for previews;
// nothing for a key the set does not define.
class SampleTokenResolver final : public TokenResolver {
 public:
  explicit SampleTokenResolver(TokenSet tokenSet) : tokenSet_(std::move(tokenSet)) {}
  const TokenSet& tokenSet() const { return tokenSet_; }
  std::optional<std::string> resolve(std::string_view key) const override;

 private:
  TokenSet tokenSet_;
};

class DictionaryTokenResolver final : public TokenResolver {
 public:
  explicit DictionaryTokenResolver(std::map<std::string, std::string, std::less<>> values)
      : values_(std::move(values)) {}
  std::optional<std::string> resolve(std::string_view key) const override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// -- Probing -------------------------------------------------------------------

namespace TokenProbing {

// No counter value up to and including `limit` gave free candidates.
struct ProbeExhausted : std::exception {
  std::int64_t limit = 0;
  explicit ProbeExhausted(std::int64_t limit);
  const char* what() const noexcept override { return message_.c_str(); }
  friend bool operator==(const ProbeExhausted& a, const ProbeExhausted& b) { return a.limit == b.limit; }

 private:
  std::string message_;
};

// The counter value of a probe, or why there is none.
using ProbeResult = std::variant<std::int64_t, ProbeExhausted>;

// The smallest n in 1...limit none of whose candidates is taken (an empty
// list of candidates is free). `candidates` is called once per tried n, in
// order, and `isTaken` at most once per candidate, stopping at the first
// taken one; both run on the caller's thread and must not fail. A limit
// below 1 is a programming error and stops the program.
ProbeResult probe(std::int64_t limit, const std::function<std::vector<std::string>(std::int64_t)>& candidates,
                  const std::function<bool(const std::string&)>& isTaken);

}  // namespace TokenProbing

namespace TokenTemplating {

// "/" then ":" become "-", spaces and tabs are trimmed at both ends, leading
// "." are dropped, and control characters left inside become "-"; an empty
// result is "Untitled".
std::string sanitizeFileName(std::string_view value);

// U+0000 to U+001F and U+007F.
bool isControlCharacter(char c);
// The text with every control character replaced by "-", as a resolved path
// component holds it.
std::string replacingControlCharacters(std::string_view text);

// The pattern of the calendar tokens resolvers share: "date" (yyyy-MM-dd),
// "year", "month" and "day"; nothing for any other key.
std::optional<std::string_view> calendarTokenPattern(std::string_view key);

// The date in `timeZone` through a fresh ICU date formatter with `pattern`
// ("yyyy-MM-dd") and `locale`.
std::string formatDate(Date date, std::string_view pattern, const Locale& locale, const TimeZone& timeZone);

}  // namespace TokenTemplating

}  // namespace pelora
