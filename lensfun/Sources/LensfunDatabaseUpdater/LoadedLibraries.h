// libcurl and libarchive, opened the first time a download or an extraction
// runs rather than when the program starts. Every program that corrects
// lenses links the updater, and most never update: loading the two libraries
// and the dozens they need (TLS, LDAP, Kerberos, compressors) at each start
// cost every such process several milliseconds for nothing.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include <initializer_list>
#include <utility>

namespace pelora::lensfunlibraries {

// Opens the library `soname` (kept open until the process ends) and fills
// each function slot with the address of its symbol. Throws
// std::runtime_error naming `purpose`, the library and the loader's reason
// when the library or one of the symbols cannot be found.
void loadFunctions(const char* soname, const char* purpose,
                   std::initializer_list<std::pair<const char*, void**>> functions);

struct Curl {
  decltype(&::curl_global_init) globalInit;
  decltype(&::curl_easy_init) easyInit;
  decltype(&::curl_easy_cleanup) easyCleanup;
  decltype(&::curl_easy_setopt) easySetopt;
  decltype(&::curl_easy_perform) easyPerform;
  decltype(&::curl_easy_getinfo) easyGetinfo;
  decltype(&::curl_easy_strerror) easyStrerror;
};

struct Archive {
  decltype(&::archive_read_new) readNew;
  decltype(&::archive_read_free) readFree;
  decltype(&::archive_read_support_filter_gzip) supportFilterGzip;
  decltype(&::archive_read_support_format_tar) supportFormatTar;
  decltype(&::archive_read_open_filename) openFilename;
  decltype(&::archive_read_next_header) nextHeader;
  decltype(&::archive_read_data_block) dataBlock;
  decltype(&::archive_error_string) errorString;
  decltype(&::archive_entry_pathname) entryPathname;
  decltype(&::archive_entry_filetype) entryFiletype;
  decltype(&::archive_entry_hardlink) entryHardlink;
};

// Loaded on the first call; a failed load throws (std::runtime_error) and is
// tried again on the next call.
const Curl& curl();
const Archive& archive();

}  // namespace pelora::lensfunlibraries
