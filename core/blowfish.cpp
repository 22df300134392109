// Blowfish key setup and block decryption of the payload's enciphered settings and data chunks.
#include "core/blowfish.h"

#include "core/arithmetic.h"

namespace {

// Expands a key into the tables p_ and s_ and runs 64-bit blocks through 16 rounds that read them.
// A key setup must succeed before blocks are processed, and SetKeyFromString only prepares key
// words for SetKey. DecryptString works block by block, then cuts the result to the length found
// in its trailer. The encrypting direction also generates the tables during key setup.
constexpr int kRounds = 16;
constexpr int32_t kMaxKeyBytes = 56;

uint32_t LoadU32BE(const uint8_t* p) { return ReadU32BE(p, 0); }

void StoreU32BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

bool IsValidBlowfishKeyBits(int32_t bits) { return bits >= 64 && bits <= 448 && bits % 32 == 0; }

bool Blowfish::SetKey(const uint32_t* keyWords, int32_t bits) {
  if (!keyWords || !IsValidBlowfishKeyBits(bits)) return false;
  CopyBytes(p_, kBlowfishInitialP, sizeof p_);
  CopyBytes(s_, kBlowfishInitialS, sizeof s_);
  int words = bits / 32;
  // The key repeats over the 18 entries: with 64 bits there are 2 words, so even entries take
  // keyWords[0] and odd ones keyWords[1].
  for (int i = 0; i < 18; ++i) p_[i] ^= keyWords[i % words];
  uint32_t left = 0;
  uint32_t right = 0;
  // left and right carry over from one call to the next, through the s_ loop too, and each call
  // already uses the entries replaced before it, so this order determines the tables.
  for (int i = 0; i < 18; i += 2) {
    EncryptHalves(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptHalves(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  ResetBlock();
  return true;
}

bool Blowfish::SetKeyFromString(String key) {
  int32_t length = key.Length();
  if (length == 0 || length > kMaxKeyBytes) return false;
  // A 5-byte key becomes 8 bytes and a 9-byte key 12, so the bit count passed to SetKey is within
  // its accepted sizes.
  int32_t padded = length < 8 ? 8 : (length + 3) / 4 * 4;
  FillBytes(key.GrowBy(padded - length), padded - length, 0);
  uint32_t words[kMaxKeyBytes / 4];
  for (int32_t i = 0; i < padded / 4; ++i) words[i] = LoadU32LE(key.Data() + 4 * i);
  return SetKey(words, padded * 8);
}

bool Blowfish::DecryptString(const String& in, String& out) {
  int32_t length = in.Length();
  if (length < 8 || length % 8 != 0) return false;
  if (&out != &in) out.SetLength(length);
  const uint8_t* from = reinterpret_cast<const uint8_t*>(in.Data());
  uint8_t* to = reinterpret_cast<uint8_t*>(out.Data());
  for (int32_t at = 0; at < length; at += 8) DecryptBlock(to + at, from + at);
  // The window's lower edge is negative for a single block, so it is checked in 64 bits.
  int64_t plain = LoadU32LE(to + length - 4);
  // With length 16 the trailer must be 4 to 12. With length 8 the window is -4 to 4, of which the
  // unsigned load can only reach 0 to 4.
  if (plain < int64_t{length} - 12 || plain > int64_t{length} - 4) {
    out.Free();
    return false;
  }
  out.SetLength(static_cast<int32_t>(plain));
  return true;
}

void Blowfish::DecryptBlock(uint8_t out[8], const uint8_t in[8]) const {
  CipherBlock(out, in, &Blowfish::DecryptHalves);
}

void Blowfish::EncryptBlock(uint8_t out[8], const uint8_t in[8]) const {
  CipherBlock(out, in, &Blowfish::EncryptHalves);
}

void Blowfish::ResetBlock() { FillBytes(block_, sizeof block_, 0); }

// The halves are read before the block is written, so out may be in.
void Blowfish::CipherBlock(uint8_t out[8], const uint8_t in[8], Halves cipher) const {
  uint32_t left = LoadU32BE(in);
  uint32_t right = LoadU32BE(in + 4);
  (this->*cipher)(left, right);
  StoreU32BE(out, left);
  StoreU32BE(out + 4, right);
}

uint32_t Blowfish::Round(uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::EncryptHalves(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Each pass does two rounds with l and r in exchanged roles, so the halves need no swap between
  // rounds.
  for (int i = 0; i < kRounds; i += 2) {
    l ^= p_[i];
    r ^= Round(l);
    r ^= p_[i + 1];
    l ^= Round(r);
  }
  left = r ^ p_[kRounds + 1];
  right = l ^ p_[kRounds];
}

void Blowfish::DecryptHalves(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // The same rounds with the subkeys in reverse, 17 down to 2 here and then 0 and 1, undo
  // EncryptHalves.
  for (int i = kRounds + 1; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= Round(l);
    r ^= p_[i - 1];
    l ^= Round(r);
  }
  left = r ^ p_[0];
  right = l ^ p_[1];
}
