// Blowfish key setup and block decryption of the payload's enciphered settings and data chunks.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// The standard initial tables (pi's hexadecimal fraction digits).
extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

// 64 to 448 bits in steps of 32.
bool IsValidBlowfishKeyBits(int32_t bits);

// Blocks are two big-endian 32-bit halves, as the cipher's standard has them. The key,
// however, is taken as little-endian 32-bit words: a key for a standard implementation
// is the same bytes with each group of four reversed.
class Blowfish {
public:
  // False, the context unchanged, for an invalid size.
  bool SetKey(const uint32_t* keyWords, int32_t bits);
  // The key's bytes, zero-padded to 8 bytes when shorter, else to a multiple of 4;
  // an empty key and one above 56 bytes are refused.
  bool SetKeyFromString(String key);
  // ECB decryption of a multiple of 8 bytes whose last four hold the plain length n as a
  // little-endian word, with length - 12 <= n <= length - 4; out receives the first n
  // bytes. A malformed length is refused with out untouched; a trailer outside its
  // window (a wrong key) empties out. in and out may be the same String.
  bool DecryptString(const String& in, String& out);
  // One block; out may be in.
  void DecryptBlock(uint8_t out[8], const uint8_t in[8]) const;
  void EncryptBlock(uint8_t out[8], const uint8_t in[8]) const;
  void ResetBlock();

private:
  using Halves = void (Blowfish::*)(uint32_t& left, uint32_t& right) const;
  void CipherBlock(uint8_t out[8], const uint8_t in[8], Halves cipher) const;
  uint32_t Round(uint32_t x) const;
  void EncryptHalves(uint32_t& left, uint32_t& right) const;
  void DecryptHalves(uint32_t& left, uint32_t& right) const;

  uint32_t p_[18] = {};
  uint32_t s_[4][256] = {};
  // Zeroed by every key setup and by ResetBlock; decryption never reads it.
  uint8_t block_[8] = {};
};
