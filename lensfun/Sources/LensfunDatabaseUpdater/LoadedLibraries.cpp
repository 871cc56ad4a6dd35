/*
 * Resolves libcurl and libarchive functions at run time and hands them out as two tables of typed
 * function pointers. curl() and archive() each build their table inside a function-local static,
 * passing loadFunctions pairs of a symbol name and the address of the slot to fill. A table
 * becomes visible to callers once its whole list has been resolved, because a failure throws out
 * of the initialiser.
 */
#include "LensfunDatabaseUpdater/LoadedLibraries.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace pelora::lensfunlibraries {

// Slots are written one by one in list order, so a missing symbol leaves the earlier ones filled.
// The two callers below fill a local table that is dropped when the exception passes through.
void loadFunctions(const char* soname, const char* purpose,
                   std::initializer_list<std::pair<const char*, void**>> functions) {
  const auto failure = [&](const char* reason) {
    return std::runtime_error(std::string(purpose) + " needs " + soname +
                              ", which could not be loaded: " + (reason ? reason : "unknown reason"));
  };
  // Never closed: the functions stay in use until the process ends.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw failure(::dlerror());
  for (const auto& [name, slot] : functions) {
    ::dlerror();
    // The error state is cleared just before, so the text read after a failed lookup belongs to
    // this symbol and not to an earlier call.
    void* address = ::dlsym(library, name);
    if (!address) {
      const char* reason = ::dlerror();
      // Kept in a named local because the failure text may be built from its c_str().
      const std::string missing = std::string(name) + " is missing";
      throw failure(reason ? reason : missing.c_str());
    }
    *slot = address;
  }
}

namespace {

template <class F>
std::pair<const char*, void**> slot(const char* name, F& function) {
  // The cast drops the function's type, so the compiler cannot notice a name paired with the wrong
  // field.
  return {name, reinterpret_cast<void**>(&function)};
}

}  // namespace

// The major versions of the headers this module is compiled against.
const Curl& curl() {
  // An initialiser that throws leaves the static uninitialised, which is what makes the next call
  // try again. Threads arriving during the first load wait for it to finish.
  static const Curl functions = [] {
    Curl f{};
    loadFunctions("libcurl.so.4", "Downloading the Lensfun database",
                  {slot("curl_global_init", f.globalInit), slot("curl_easy_init", f.easyInit),
                   slot("curl_easy_cleanup", f.easyCleanup), slot("curl_easy_setopt", f.easySetopt),
                   slot("curl_easy_perform", f.easyPerform), slot("curl_easy_getinfo", f.easyGetinfo),
                   slot("curl_easy_strerror", f.easyStrerror)});
    return f;
  }();
  return functions;
}

const Archive& archive() {
  static const Archive functions = [] {
    Archive f{};
    loadFunctions("libarchive.so.13", "Extracting the Lensfun database",
                  {slot("archive_read_new", f.readNew), slot("archive_read_free", f.readFree),
                   slot("archive_read_support_filter_gzip", f.supportFilterGzip),
                   slot("archive_read_support_format_tar", f.supportFormatTar),
                   slot("archive_read_open_filename", f.openFilename),
                   slot("archive_read_next_header", f.nextHeader), slot("archive_read_data_block", f.dataBlock),
                   slot("archive_error_string", f.errorString), slot("archive_entry_pathname", f.entryPathname),
                   slot("archive_entry_filetype", f.entryFiletype), slot("archive_entry_hardlink", f.entryHardlink)});
    return f;
  }();
  return functions;
}

}  // namespace pelora::lensfunlibraries
