// The coding and hashing of the edit model's records, compiled once.
//
// Coding or hashing a record instantiates it for every record it holds, down
// to each setting, and a look graph holds every tool: each unit that coded an
// edit container (the model's own, the edit components', the database's and
// every test of them) compiled the whole tree again. A header declares its
// records' coding and hashing with PELORA_CODED_ONCE (inside namespace
// pelora, after the record), so that such units only call them;
// Tools/ToolsCoding.cpp (the tools and graphs) and EditsCoding.cpp (the
// containers) instantiate them with PELORA_CODED_ONCE_DEFINITION, each
// compiled alone. A record without a JSON form takes PELORA_HASHED_ONCE.
// Small records (one-value settings, controls) stay inline.
#pragma once

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

#define PELORA_HASHED_ONCE(...) extern template void Hasher::combine<__VA_ARGS__>(const __VA_ARGS__&);

#define PELORA_CODED_ONCE(...)                                                    \
  extern template void encodeValue<__VA_ARGS__>(Encoder&, const __VA_ARGS__&); \
  extern template __VA_ARGS__ decodeValue<__VA_ARGS__>(const Decoder&);        \
  PELORA_HASHED_ONCE(__VA_ARGS__)

#define PELORA_HASHED_ONCE_DEFINITION(...) template void Hasher::combine<__VA_ARGS__>(const __VA_ARGS__&);

#define PELORA_CODED_ONCE_DEFINITION(...)                                  \
  template void encodeValue<__VA_ARGS__>(Encoder&, const __VA_ARGS__&); \
  template __VA_ARGS__ decodeValue<__VA_ARGS__>(const Decoder&);        \
  PELORA_HASHED_ONCE_DEFINITION(__VA_ARGS__)
