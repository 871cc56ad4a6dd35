/*
 * Turns a compiled XKB keymap into two small tables, glyphs and dead keys by key code, and answers
 * queries from them. configured() picks a layout and variant name, named() compiles them, and
 * fromKeymap() reads the result position by position. Missing data ends in an empty layout rather
 * than an error. The tables hold the glyphs as the keymap gives them; upper-casing and the
 * exclusion of dead keys happen in the queries.
 */
#include "XKBKeyboard/KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <QList>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "XKBKeyboard/KeyPositions.h"

namespace pelora {

namespace {

// The spacing character shown for a dead keysym.
std::optional<std::string> deadKeyGlyph(xkb_keysym_t sym) {
  // A dead keysym without a case here still makes its key dead in fromKeymap(); the key just gets
  // no glyph.
  switch (sym) {
    case XKB_KEY_dead_grave: return "`";
    case XKB_KEY_dead_acute: return "\u00B4";
    case XKB_KEY_dead_circumflex: return "^";
    case XKB_KEY_dead_tilde: return "~";
    case XKB_KEY_dead_macron: return "\u00AF";
    case XKB_KEY_dead_breve: return "\u02D8";
    case XKB_KEY_dead_abovedot: return "\u02D9";
    case XKB_KEY_dead_diaeresis: return "\u00A8";
    case XKB_KEY_dead_abovering: return "\u02DA";
    case XKB_KEY_dead_doubleacute: return "\u02DD";
    case XKB_KEY_dead_caron: return "\u02C7";
    case XKB_KEY_dead_cedilla: return "\u00B8";
    case XKB_KEY_dead_ogonek: return "\u02DB";
    case XKB_KEY_dead_iota: return "\u037A";
    case XKB_KEY_dead_belowdot: return ".";
    case XKB_KEY_dead_hook: return "\u02C0";
    case XKB_KEY_dead_horn: return "\u031B";
    case XKB_KEY_dead_stroke: return "/";
    default: return std::nullopt;
  }
}

// Tests a numeric range, which takes in more keysyms than deadKeyGlyph() lists.
bool isDeadKeysym(xkb_keysym_t sym) { return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek; }

// Goes through QString so that Unicode spaces are stripped too, not only ASCII ones. Space, Tab
// and Return come out empty and therefore get no glyph.
std::string trimmed(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

struct ContextDeleter {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Without a comma, find() gives npos and the whole text is kept. "de,us" gives "de", and ",dvorak"
// gives an empty string.
std::string firstOfList(const std::string& list) { return list.substr(0, list.find(',')); }

}  // namespace

const KeyboardLayout& KeyboardLayout::empty() {
  static const KeyboardLayout layout;
  return layout;
}

const KeyboardLayout& KeyboardLayout::us() {
  static const KeyboardLayout layout = named("us");
  return layout;
}

// Borrows `keymap` and copies what it needs, so the caller keeps its reference and may release it
// afterwards. Positions that the keymap lacks are skipped.
KeyboardLayout KeyboardLayout::fromKeymap(xkb_keymap* keymap, std::uint32_t group) {
  KeyboardLayout layout;
  if (!keymap) return layout;
  for (int code = 0; code < kKeyPositionCount; ++code) {
    const KeyPosition position = *keyPosition(code);
    // The C function needs a terminated string, which a string_view does not promise.
    const std::string name(position.xkbName);
    const xkb_keycode_t key = xkb_keymap_key_by_name(keymap, name.c_str());
    if (key == XKB_KEYCODE_INVALID) continue;
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, key);
    // Also keeps the modulo below from dividing by zero. With two groups on a key, group 2 reads
    // group 0 and group 3 reads group 1.
    if (groups == 0) continue;
    // Keys with fewer groups than the keymap wrap around, as XKB does.
    const xkb_layout_index_t effectiveGroup = group % groups;
    const xkb_keysym_t* syms = nullptr;
    // Levels count from 0 here, so this is the unshifted one. Where a key yields several keysyms,
    // only the first is used.
    if (xkb_keymap_key_get_syms_by_level(keymap, key, effectiveGroup, 0, &syms) < 1) continue;
    const xkb_keysym_t sym = syms[0];
    std::string glyph;
    if (isDeadKeysym(sym)) {
      layout.deadKeys.insert(std::uint16_t(code));
      glyph = deadKeyGlyph(sym).value_or("");
    } else {
      char buffer[16] = {};
      // The result counts the terminating zero; 0 means the keysym has no character and a negative
      // value that the buffer is too small. Both leave the glyph empty.
      if (xkb_keysym_to_utf8(sym, buffer, sizeof buffer) > 0) glyph = trimmed(buffer);
    }
    if (!glyph.empty()) layout.glyphs.emplace(std::uint16_t(code), std::move(glyph));
  }
  return layout;
}

KeyboardLayout KeyboardLayout::named(const std::string& layoutName, const std::string& variant) {
  std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return {};
  // Silences the library's own complaints about unknown names: a missing
  // layout is an ordinary outcome here.
  xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  // The fields left null, such as rules and model, take the library's defaults.
  xkb_rule_names names{};
  names.layout = layoutName.c_str();
  names.variant = variant.c_str();
  std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return {};
  return fromKeymap(keymap.get(), 0);
}

// Reads plain assignments without any shell expansion. The last assignment of a key wins, and a
// key that never appears leaves its field empty.
ConfiguredKeyboard parseDefaultKeyboardFile(const std::string& text) {
  ConfiguredKeyboard result;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const QString l = QString::fromStdString(line).trimmed();
    if (l.startsWith('#')) continue;
    const qsizetype eq = l.indexOf('=');
    if (eq < 0) continue;
    const QString key = l.left(eq).trimmed();
    QString value = l.mid(eq + 1).trimmed();
    // Strips one matching pair of quotes: "de,us" in quotes becomes de,us. The size test keeps a
    // lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    if (key == QLatin1String("XKBLAYOUT")) result.layout = value.toStdString();
    if (key == QLatin1String("XKBVARIANT")) result.variant = value.toStdString();
  }
  return result;
}

// Layout and variant come from the same source: when the environment names no layout, its variant
// is replaced by the file's or cleared for "us". A variant made for one layout would often not
// compile with another.
KeyboardLayout KeyboardLayout::configured() {
  std::string layout = environmentValue("XKB_DEFAULT_LAYOUT");
  std::string variant = environmentValue("XKB_DEFAULT_VARIANT");
  if (layout.empty()) {
    std::ifstream file("/etc/default/keyboard");
    if (file) {
      std::stringstream text;
      text << file.rdbuf();
      const ConfiguredKeyboard configured = parseDefaultKeyboardFile(text.str());
      layout = configured.layout;
      variant = configured.variant;
    }
  }
  if (layout.empty()) {
    layout = "us";
    variant.clear();
  }
  // Both lists are cut at the same place, so they stay paired: "de,us" with ",dvorak" gives "de"
  // without a variant.
  return named(firstOfList(layout), firstOfList(variant));
}

std::optional<std::string> KeyboardLayout::glyph(int keyCode) const {
  // Beyond 0xFFFF the cast would wrap: 65536 would look up key code 0.
  if (keyCode < 0 || keyCode > 0xFFFF) return std::nullopt;
  const auto it = glyphs.find(std::uint16_t(keyCode));
  if (it == glyphs.end()) return std::nullopt;
  const QString stored = QString::fromStdString(it->second);
  const QString upper = stored.toUpper();
  // Compares code points, not bytes. "ß" upper-cases to "SS", two against one, so the stored text
  // is returned.
  if (upper.toUcs4().size() == stored.toUcs4().size()) return upper.toStdString();
  return it->second;
}

std::optional<char32_t> KeyboardLayout::keyEquivalent(int keyCode) const {
  if (keyCode < 0 || keyCode > 0xFFFF) return std::nullopt;
  // A dead key may well have a glyph to show, but pressing it types no character by itself, so
  // glyph() answers for it and this does not.
  if (deadKeys.count(std::uint16_t(keyCode))) return std::nullopt;
  const auto it = glyphs.find(std::uint16_t(keyCode));
  if (it == glyphs.end() || it->second.empty()) return std::nullopt;
  const QList<uint> units = QString::fromStdString(it->second).toUcs4();
  if (units.isEmpty()) return std::nullopt;
  return char32_t(units.front());
}

std::optional<char32_t> KeyboardLayout::keyEquivalent(int keyCode, KeyEquivalentTranslationMode translation) const {
  return translation == KeyEquivalentTranslationMode::usCap ? us().keyEquivalent(keyCode) : keyEquivalent(keyCode);
}

}  // namespace pelora
