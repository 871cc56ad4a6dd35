/*
 * Builds, takes apart and rewrites URLs around one encoded string and byte offsets into it, from
 * which the accessors cut their slices. Text enters through parseNormalized and plain file-system
 * paths through fileURL; both set the offsets while they append. The methods that edit a path work
 * on its encoded form, put it behind the kept scheme and authority and parse the result again,
 * which leaves valid escapes alone and drops query and fragment. Lexical normalisation instead
 * decodes the path first and builds a new file URL.
 */
#include "URL/URL.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace pelora {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isUnreserved(unsigned char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelimiter(unsigned char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}
// -1 marks a byte that is no hex digit. isEscapeAt tests for it, and the decoders call this only
// once isEscapeAt has held, so they never compute with -1.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
bool isEscapeAt(std::string_view text, std::size_t i) {
  // Two bytes must follow the "%": in "a%20" i = 1 gives 3 < 4, while a "%4" at the end of a text
  // is no escape.
  return i + 2 < text.size() && text[i] == '%' && hexValue(static_cast<unsigned char>(text[i + 1])) >= 0 &&
         hexValue(static_cast<unsigned char>(text[i + 2])) >= 0;
}

void appendEscape(std::string& out, unsigned char c) {
  out += '%';
  // The upper and lower half of the byte: 0xE9 gives "E" and "9". With a signed type, bytes above
  // 127 would index kHex with a negative number.
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The canonical path encoder: what file URLs are written with.
bool isPathCharacter(unsigned char c) {
  // Narrower than the path set of `allowedIn`, as ";" becomes %3B here. Whatever passes here must
  // be allowed there too, so that an encoded path comes through parseNormalized unchanged.
  return isUnreserved(c) || (isSubDelimiter(c) && c != ';') || c == ':' || c == '@' || c == '/';
}

enum class Part { authority, path, query, fragment };

bool allowedIn(Part part, unsigned char c) {
  // Holds no "%", as appendEncoded looks for escapes before it asks here. "?" is refused in a
  // path, which it would end, and "#" in every part, so a raw "#" in the finished string can only
  // be the start of the fragment.
  bool pchar = isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@';
  switch (part) {
    case Part::authority: return pchar || c == '[' || c == ']';
    case Part::path: return pchar || c == '/';
    case Part::query:
    case Part::fragment: return pchar || c == '/' || c == '?';
  }
  return false;
}

// Lenient encoding of one part of a parsed URL: valid escapes stay as they are,
// everything else that may not stand in the part is escaped.
void appendEncoded(std::string& out, std::string_view text, Part part) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A "%" that starts no escape falls through to the last branch: "50%%20" becomes "50%25%20".
    // Encoding that result again changes nothing, which the methods that parse their own output
    // rely on.
    if (c == '%' && isEscapeAt(text, i)) {
      out += text.substr(i, 3);
      i += 2;
    } else if (allowedIn(part, c)) {
      out += static_cast<char>(c);
    } else {
      appendEscape(out, c);
    }
  }
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Folds A-Z alone and without the locale; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The last character stays, so "/" and "///" both give "/". An empty path stays empty.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string percentEncodePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    unsigned char c = static_cast<unsigned char>(ch);
    // The input is plain, so "%" is escaped even where it looks like an escape: a file named
    // "a%20b" gives "a%2520b", which decodes back to that name.
    if (isPathCharacter(c)) out += ch;
    else appendEscape(out, c);
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // One bad "%" discards everything decoded so far: "50%" gives no value, where
    // percentDecodeLenient returns it as it is.
    if (!isEscapeAt(text, i)) return std::nullopt;
    out += static_cast<char>(hexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                             hexValue(static_cast<unsigned char>(text[i + 2])));
    i += 2;
  }
  return out;
}

std::string percentDecodeLenient(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && isEscapeAt(text, i)) {
      // Decoded bytes are not looked at again, so "%2541" gives "%41" and not "A".
      out += static_cast<char>(hexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                               hexValue(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The position of the "." that starts the extension of the last component of
// `path`, or npos: the last "." of that component, unless it is the
// component's first character (".hidden" has no extension).
static std::size_t extensionDot(std::string_view path) {
  // Trailing slashes are left out first, so that a folder's own name is the last component. In
  // "/a.b/c/" end is 6, the slash before the name is at 4 and the name begins at 5; the dot at 2
  // lies before it and does not count.
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // The test for 0 keeps `end - 1` from wrapping round on an empty path.
  std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  std::size_t nameBegin = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = path.substr(0, end).rfind('.');
  if (dot == std::string_view::npos || dot <= nameBegin) return std::string_view::npos;
  return dot;
}

std::string deletingPathExtension(std::string_view path) {
  std::size_t dot = extensionDot(path);
  if (dot == std::string_view::npos) return std::string(path);
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // The trailing slashes go back on: "/a/b.c/" gives "/a/b/".
  return std::string(path.substr(0, dot)) + std::string(path.substr(end));
}

std::string pathExtension(std::string_view path) {
  std::size_t dot = extensionDot(path);
  if (dot == std::string_view::npos) return {};
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return std::string(path.substr(dot + 1, end - dot - 1));
}

std::string numberedPath(std::string_view path, std::int64_t number) {
  if (number < 2) return std::string(path);
  std::size_t at = extensionDot(path);
  if (at == std::string_view::npos) {
    // Without an extension the number still goes before trailing slashes: "/a/b/" gives "/a/b 2/".
    at = path.size();
    while (at > 1 && path[at - 1] == '/') --at;
  }
  return std::string(path.substr(0, at)) + " " + std::to_string(number) + std::string(path.substr(at));
}

std::string currentDirectoryPath() {
  std::string buffer(PATH_MAX, '\0');
  while (!::getcwd(buffer.data(), buffer.size())) {
    // ERANGE says only that the buffer is too small, so it is doubled and tried again. Any other
    // failure, such as a current directory that was deleted, answers the root.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  // Cuts off the unused zero bytes; left in, they would become part of every path built on this
  // one.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return parseNormalized(std::string(text));
}

// Splits an already scheme-checked text into its parts, encoding leniently.
URL URL::parseNormalized(std::string text) {
  URL url;
  std::string_view view(text);
  std::size_t i = 0;
  // A colon ends a scheme only when it comes before any "/", "?" or "#": "a/b:c" is a relative
  // path.
  std::size_t colon = view.find(':');
  std::size_t firstDelimiter = view.find_first_of("/?#");
  if (colon != std::string_view::npos && (firstDelimiter == std::string_view::npos || colon < firstDelimiter) &&
      colon > 0 && isAlpha(static_cast<unsigned char>(view[0]))) {
    bool valid = true;
    for (std::size_t k = 1; k < colon; ++k) {
      unsigned char c = static_cast<unsigned char>(view[k]);
      if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) valid = false;
    }
    // If the scheme is not well formed, `i` stays 0 and the text up to the colon is read as path:
    // "a_b:c" has no scheme.
    if (valid) {
      url.string_.append(view.substr(0, colon + 1));
      url.schemeEnd_ = colon;
      i = colon + 1;
    }
  }
  if (view.substr(i, 2) == "//") {
    url.string_ += "//";
    i += 2;
    std::size_t end = view.find_first_of("/?#", i);
    if (end == std::string_view::npos) end = view.size();
    url.hasAuthority_ = true;
    url.authorityBegin_ = url.string_.size();
    appendEncoded(url.string_, view.substr(i, end - i), Part::authority);
    i = end;
  }
  std::size_t pathEnd = view.find_first_of("?#", i);
  if (pathEnd == std::string_view::npos) pathEnd = view.size();
  // Set even when the path is empty; pathBegin_ also marks the end of the authority.
  url.pathBegin_ = url.string_.size();
  appendEncoded(url.string_, view.substr(i, pathEnd - i), Part::path);
  url.pathEnd_ = url.string_.size();
  i = pathEnd;
  if (i < view.size() && view[i] == '?') {
    std::size_t end = view.find('#', i + 1);
    if (end == std::string_view::npos) end = view.size();
    url.hasQuery_ = true;
    url.string_ += '?';
    appendEncoded(url.string_, view.substr(i + 1, end - i - 1), Part::query);
    i = end;
  }
  if (i < view.size() && view[i] == '#') {
    url.hasFragment_ = true;
    url.string_ += '#';
    // The fragment runs to the end of the text, and a further "#" in it becomes %23.
    appendEncoded(url.string_, view.substr(i + 1), Part::fragment);
  }
  return url;
}

URL URL::fileURL(std::string_view path, bool isDirectory) {
  std::string absolute;
  // An empty path counts as relative and names the current directory.
  if (path.empty() || path.front() != '/') {
    absolute = currentDirectoryPath();
    if (absolute.back() != '/') absolute += '/';
    absolute.append(path);
  } else {
    absolute.assign(path);
  }
  if (isDirectory) {
    // `absolute` is not empty here, as it begins with "/" in either case, so back() may be called.
    if (absolute.back() != '/') absolute += '/';
  } else {
    absolute = withoutTrailingSlashes(std::move(absolute));
  }
  URL url;
  url.string_ = "file://";
  url.schemeEnd_ = 4;
  url.hasAuthority_ = true;
  url.authorityBegin_ = url.string_.size();
  // Both offsets are equal, so host() gives an empty text and not none.
  url.pathBegin_ = url.string_.size();
  // "?" and "#" in a file name are escaped here, so they cannot be taken for a query or fragment
  // when the string is parsed again.
  url.string_ += percentEncodePath(absolute);
  url.pathEnd_ = url.string_.size();
  return url;
}

URL URL::fileURL(std::string_view path, DirectoryHint hint) {
  bool directory = hint == DirectoryHint::isDirectory ||
                   (hint == DirectoryHint::inferFromPath && !path.empty() && path.back() == '/');
  return fileURL(path, directory);
}

// The view points into string_, like those of host, query, fragment and encodedPath, and must not
// outlive this URL.
std::string_view URL::scheme() const { return std::string_view(string_).substr(0, schemeEnd_); }

bool URL::isFileURL() const { return equalsIgnoringASCIICase(scheme(), "file"); }

std::optional<std::string_view> URL::host() const {
  if (!hasAuthority_) return std::nullopt;
  return std::string_view(string_).substr(authorityBegin_, pathBegin_ - authorityBegin_);
}

std::optional<std::string_view> URL::query() const {
  if (!hasQuery_) return std::nullopt;
  std::string_view view(string_);
  // The "?" stands exactly at pathEnd_, so the query begins one byte later.
  std::size_t begin = pathEnd_ + 1;
  std::size_t end = hasFragment_ ? view.find('#', begin) : view.size();
  return view.substr(begin, end - begin);
}

std::optional<std::string_view> URL::fragment() const {
  if (!hasFragment_) return std::nullopt;
  std::string_view view(string_);
  // The first "#" from pathEnd_ on is the right one, since a query holds no raw "#".
  return view.substr(view.find('#', pathEnd_) + 1);
}

std::string_view URL::encodedPath() const {
  return std::string_view(string_).substr(pathBegin_, pathEnd_ - pathBegin_);
}

std::string URL::path() const { return percentDecodeLenient(encodedPath()); }

// Drops all trailing slashes, not just one: "/a//" gives "/a".
std::string URL::fileSystemPath() const { return withoutTrailingSlashes(path()); }

bool URL::hasDirectoryPath() const {
  std::string_view p = encodedPath();
  return !p.empty() && p.back() == '/';
}

std::vector<std::string> URL::pathComponents() const {
  std::vector<std::string> components;
  std::string_view p = encodedPath();
  if (!p.empty() && p.front() == '/') components.emplace_back("/");
  std::size_t i = 0;
  while (i < p.size()) {
    std::size_t end = p.find('/', i);
    if (end == std::string_view::npos) end = p.size();
    // Split first, decoded second, so that "a%2Fb" stays one component, "a/b". Doubled slashes
    // give no empty components.
    if (end > i) components.push_back(percentDecodeLenient(p.substr(i, end - i)));
    i = end + 1;
  }
  return components;
}

std::string URL::lastPathComponent() const {
  auto components = pathComponents();
  return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const {
  std::string last = lastPathComponent();
  if (last == "/") return {};
  // The qualifier is needed: inside the class the plain name finds this method and not the free
  // function.
  return pelora::pathExtension(last);
}

URL URL::deletingLastPathComponent() const {
  std::string p(encodedPath());
  std::string trimmed = withoutTrailingSlashes(p);
  std::string parent;
  if (trimmed.empty() || trimmed == "/") {
    // A relative path with nothing above its only segment gives "./", the folder it is relative
    // to.
    parent = trimmed.empty() ? std::string("./") : std::string("/");
  } else {
    std::size_t slash = trimmed.rfind('/');
    // Keeps the slash, which makes the result a directory URL: "/a/b/" is trimmed to "/a/b" and
    // gives "/a/".
    parent = slash == std::string::npos ? std::string("./") : trimmed.substr(0, slash + 1);
  }
  // Everything before the path, scheme and authority, is carried over as it stands.
  std::string text(std::string_view(string_).substr(0, pathBegin_));
  text += parent;
  return parseNormalized(std::move(text));
}

URL URL::deletingPathExtension() const {
  std::string p(encodedPath());
  bool directory = hasDirectoryPath();
  std::string trimmed = withoutTrailingSlashes(p);
  std::size_t slash = trimmed.rfind('/');
  std::size_t nameBegin = slash == std::string::npos ? 0 : slash + 1;
  // Only the name is passed on, so a dot in a folder's name is out of reach.
  std::string name = pelora::deletingPathExtension(std::string_view(trimmed).substr(nameBegin));
  std::string text(std::string_view(string_).substr(0, pathBegin_));
  text += trimmed.substr(0, nameBegin) + name;
  // The root has an empty name and already ends in its slash; adding another would give "//".
  if (directory && !name.empty()) text += '/';
  return parseNormalized(std::move(text));
}

URL URL::appending(std::string_view path, DirectoryHint hint) const {
  std::string base(encodedPath());
  if (base.empty() || base.back() != '/') base += '/';
  std::string added = percentEncodePath(path);
  std::size_t leading = added.find_first_not_of('/');
  // Leading slashes go, so "/x" appended to "/a" gives "/a/x" and does not replace the path.
  added = leading == std::string::npos ? std::string() : added.substr(leading);
  std::string combined = base + added;
  bool directory = hint == DirectoryHint::isDirectory ||
                   (hint == DirectoryHint::inferFromPath && !path.empty() && path.back() == '/');
  // When nothing is added, the slash put on `base` stays whatever the hint says: "/a" with an
  // empty path gives "/a/".
  if (directory) {
    if (combined.back() != '/') combined += '/';
  } else if (!added.empty()) {
    combined = withoutTrailingSlashes(std::move(combined));
  }
  std::string text(std::string_view(string_).substr(0, pathBegin_));
  // A URL without scheme, authority and path, such as "?q", must stay relative: appending "b"
  // gives "b", not "/b".
  if (text.empty() && !combined.empty() && combined.front() == '/' && encodedPath().empty()) combined.erase(0, 1);
  text += combined;
  return parseNormalized(std::move(text));
}

URL URL::lexicallyNormalized(bool isDirectory) const {
  std::string decoded = path();
  // These views point into `decoded`, which must stay alive and unchanged until `normal` is built.
  std::vector<std::string_view> kept;
  std::string_view view(decoded);
  std::string_view last;
  std::size_t i = 0;
  while (i < view.size()) {
    std::size_t end = view.find('/', i);
    if (end == std::string_view::npos) end = view.size();
    std::string_view segment = view.substr(i, end - i);
    i = end + 1;
    if (segment.empty()) continue;
    // Noted before "." and ".." are dealt with, because those never reach `kept` and the choice of
    // directory below needs them.
    last = segment;
    if (segment == ".") continue;
    if (segment == "..") {
      // At the top there is nothing to remove and ".." is ignored: "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  std::string normal = "/";
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k) normal += '/';
    normal.append(kept[k]);
  }
  // "/a/b/.." names the folder "/a/" even though it ends without a slash.
  bool directory = isDirectory || last == "." || last == "..";
  // `normal` begins with "/", so fileURL does not ask for the current directory.
  return fileURL(normal, directory);
}

URL URL::standardized() const { return lexicallyNormalized(hasDirectoryPath()); }

URL URL::resolvingSymlinksInPath() const {
  if (!isFileURL()) return *this;
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path()), error);
  // When the file system cannot answer, for instance on a loop of links, the path is tidied as
  // text and its links stay in it.
  if (error) return standardized();
  // The resolved path does not tell reliably whether a folder was meant, so this URL's own
  // trailing slash decides.
  return fileURL(resolved.string(), hasDirectoryPath());
}

}  // namespace pelora
