// How a DOS name from the BBS data is matched to a host name: both are
// reduced to a key of CP437 bytes with case folded, and equal keys match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The CP437 bytes with case folded: A-Z and the CP437 letter pairs (Ç/ç,
// ü/Ü, é/É, ä/Ä, å/Å, æ/Æ, ö/Ö, ñ/Ñ) fold to one byte; nothing else does,
// so no accent is dropped.
std::string dos_name_key(std::string_view cp437);
// That folding, byte for byte: a raw name's key is its bytes through it.
struct DosNameFold {
  uint8_t to[256];
};
extern const DosNameFold kDosNameFold;
// dos_name_key appended to `key`, which keeps its room.
void append_dos_name_key(std::string_view cp437, std::string& key);
// A host name written in UTF-8 read as CP437 characters, precomposed (NFC),
// then folded as above. False when the name is not UTF-8 or holds a
// character CP437 does not have.
bool utf8_name_key(std::string_view host_name, std::string& key);
