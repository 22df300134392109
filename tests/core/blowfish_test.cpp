// Blowfish: key sizes, published vectors in this system's key byte order, key padding, the enciphered-text trailer.
#include "core/blowfish.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs known keys and blocks through the cipher in both directions, with hexadecimal text as the
// readable form of keys, plain blocks and results. A key can be given as a byte string or as
// 32-bit words, and the tests tie the two forms together by expecting the same ciphertext from
// both. For whole strings the tests build their own enciphered input, whose last word states the
// plain length, and check which lengths DecryptString accepts. They also pin down what a refused
// call leaves behind: the earlier key stays in force, and the output is either emptied or
// untouched depending on the stage of the refusal.
std::string Bytes(const String& s) { return s.Data() ? std::string(s.Data(), s.Length()) : std::string(); }

// The high half of each byte comes first, so 0x4E becomes "4E".
std::string Hex(const uint8_t* p, int n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += kDigits[p[i] >> 4];
    text += kDigits[p[i] & 15];
  }
  return text;
}

std::string Unhex(const char* hex) {
  std::string bytes;
  // The first test stops at the terminator before hex[i + 1] is read; an odd last digit is
  // dropped.
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
  }
  return bytes;
}

// The text must hold 16 digits, since the cipher reads a full block of eight bytes.
std::string EncryptHex(const Blowfish& bf, const char* plainHex) {
  std::string plain = Unhex(plainHex);
  uint8_t out[8];
  bf.EncryptBlock(out, reinterpret_cast<const uint8_t*>(plain.data()));
  return Hex(out, 8);
}

std::string DecryptHex(const Blowfish& bf, const char* cipherHex) {
  std::string cipher = Unhex(cipherHex);
  uint8_t out[8];
  bf.DecryptBlock(out, reinterpret_cast<const uint8_t*>(cipher.data()));
  return Hex(out, 8);
}

TEST(Blowfish, KeySizes) {
  struct Row {
    int32_t bits;
    // Accepted sizes are multiples of 32 from 64 to 448. 32 and 480 are multiples just outside
    // that range, and 65 lies inside it but is no multiple.
    bool valid;
  } rows[] = {{64, true}, {96, true}, {448, true}, {32, false}, {65, false}, {480, false}, {0, false}, {-64, false}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].valid, IsValidBlowfishKeyBits(rows[i].bits)) << "row " << i;
  }
}

// Published vectors; the key column is the key as this system takes it: the standard
// key with each group of four bytes reversed (the key is read as little-endian words).
TEST(Blowfish, PublishedVectorsWithLittleEndianKeyWords) {
  struct Row {
    const char* key;
    const char* plain;
    const char* cipher;
  } rows[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"00000030" "00000000", "1000000000000001", "7D856F9A613063F2"},  // standard key 3000000000000000
      {"67452301" "EFCDAB89", "1111111111111111", "61F9C3802281B096"},  // standard key 0123456789ABCDEF
      {"98BADCFE" "10325476", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},  // standard key FEDCBA9876543210
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string key = Unhex(rows[i].key);
    Blowfish bf;
    // The length is passed explicitly because keys may contain zero bytes, as the first row does
    // throughout.
    ASSERT_TRUE(bf.SetKeyFromString(String(key.data(), static_cast<int>(key.size())))) << "row " << i;
    EXPECT_EQ(rows[i].cipher, EncryptHex(bf, rows[i].plain)) << "row " << i;
    EXPECT_EQ(rows[i].plain, DecryptHex(bf, rows[i].cipher)) << "row " << i;
  }
  // As words, the key is the standard key's big-endian words.
  const uint32_t words[] = {0x01234567, 0x89ABCDEF};
  Blowfish bf;
  ASSERT_TRUE(bf.SetKey(words, 64));
  EXPECT_EQ("61F9C3802281B096", EncryptHex(bf, "1111111111111111"));
}

TEST(Blowfish, ShortKeysArePaddedWithZeroBytes) {
  // 56 bytes are 448 bits, the longest key accepted; one byte more is refused below.
  std::string key56;
  for (int i = 0; i < 56; ++i) key56 += static_cast<char>((i * 37 + 11) & 255);
  // A key is filled up to a whole number of words and to at least 64 bits: 5 bytes become 8, and
  // 10 become 12. The zero bytes in the first padded text need the explicit length, or the string
  // would end at the first of them.
  struct Row {
    std::string key;
    std::string padded;  // the same key written out in full; empty when the key is refused
    const char* plain;
    const char* cipher;
  } rows[] = {
      {"abcde", std::string("abcde\0\0\0", 8), "0000000000000000", "F8B24513C0B4ED91"},
      {Unhex("0102030405060708090A"), Unhex("0102030405060708090A0000"), "FEDCBA9876543210", "5FF62AE27EE0B773"},
      {key56, key56, "FEDCBA9876543210", "94B6A80656DDACED"},
      {key56 + "x", "", nullptr, nullptr},
      {"", "", nullptr, nullptr},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    Blowfish bf;
    bool accepted = bf.SetKeyFromString(String(r.key.data(), static_cast<int>(r.key.size())));
    EXPECT_EQ(!r.padded.empty(), accepted) << "row " << i;
    // Refused rows have null plain and cipher texts, which must not reach the helpers.
    if (!accepted) continue;
    EXPECT_EQ(r.cipher, EncryptHex(bf, r.plain)) << "row " << i;
    // The key written out in full must give the same ciphertext, which shows that the padding is
    // zeros at the end.
    Blowfish full;
    ASSERT_TRUE(full.SetKeyFromString(String(r.padded.data(), static_cast<int>(r.padded.size())))) << "row " << i;
    EXPECT_EQ(r.cipher, EncryptHex(full, r.plain)) << "row " << i;
  }
}

TEST(Blowfish, RefusedKeyLeavesTheContext) {
  Blowfish bf;
  ASSERT_TRUE(bf.SetKeyFromString(String("abcde")));
  const uint32_t words[2] = {1, 2};
  EXPECT_FALSE(bf.SetKey(words, 32));
  EXPECT_FALSE(bf.SetKey(words, 65));
  EXPECT_FALSE(bf.SetKeyFromString(String()));
  // The ciphertext of "abcde" is still produced, so none of the three refusals disturbed the key
  // set before.
  EXPECT_EQ("F8B24513C0B4ED91", EncryptHex(bf, "0000000000000000"));
}

// Enciphers plain bytes followed by filler and the trailer word, as the builder does.
String Encipher(const Blowfish& bf, int32_t length, uint32_t trailer) {
  String text;
  // The length must be a multiple of eight and not zero, because the loop below enciphers whole
  // blocks.
  char* p = text.SetLength(length);
  for (int32_t i = 0; i < length - 4; ++i) p[i] = static_cast<char>('a' + i % 26);
  // The trailer fills the last four bytes of the last block and has to be in place before that
  // block is enciphered.
  std::memcpy(p + length - 4, &trailer, 4);
  for (int32_t at = 0; at < length; at += 8) {
    uint8_t* block = reinterpret_cast<uint8_t*>(p + at);
    // Source and destination are the same block, so this relies on EncryptBlock working in place.
    bf.EncryptBlock(block, block);
  }
  return text;
}

// The trailer is the plain length and must lie between length - 12 and length - 4, both included.
// For 16 bytes that is 4 to 12, so 3 and 13 fail; for 24 bytes it is 12 to 20, so 11 fails.
TEST(Blowfish, DecryptStringChecksTheTrailerWindow) {
  struct Row {
    int32_t length;
    uint32_t trailer;
    bool ok;
  } rows[] = {
      {16, 4, true},   {16, 12, true},  {16, 3, false}, {16, 13, false}, {24, 20, true}, {24, 11, false},
      // One block: the window's lower edge is negative, so 0 to 4 are plain lengths,
      // and a trailer of 0xFFFFFFFF is not -1.
      {8, 0, true},    {8, 4, true},    {8, 5, false},  {8, 0xFFFFFFFFu, false},
  };
  Blowfish bf;
  ASSERT_TRUE(bf.SetKeyFromString(String("key bytes")));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    String in = Encipher(bf, r.length, r.trailer);
    // The old text shows that a refusal by the trailer empties the output, as a refused row
    // expects an empty string.
    String out("keep");
    bf.ResetBlock();
    EXPECT_EQ(r.ok, bf.DecryptString(in, out)) << "row " << i;
    std::string expected;
    // Testing r.ok first keeps a refused trailer such as 0xFFFFFFFF from driving the loop.
    for (uint32_t k = 0; r.ok && k < r.trailer; ++k) expected += static_cast<char>('a' + k % 26);
    EXPECT_EQ(expected, Bytes(out)) << "row " << i;

    String inPlace = Encipher(bf, r.length, r.trailer);
    // Input and output are one object here; the result must be the same, including the emptying on
    // refusal.
    EXPECT_EQ(r.ok, bf.DecryptString(inPlace, inPlace)) << "row " << i;
    EXPECT_EQ(expected, Bytes(inPlace)) << "row " << i;
  }
}

TEST(Blowfish, DecryptStringRefusesLengthsBeforeDecrypting) {
  Blowfish bf;
  ASSERT_TRUE(bf.SetKeyFromString(String("key bytes")));
  // None of these is a positive multiple of eight. Such input is turned down before the output is
  // touched, so "keep" survives, unlike after a bad trailer.
  const int32_t lengths[] = {0, 4, 12, 17};
  for (size_t i = 0; i < std::size(lengths); ++i) {
    String in;
    if (lengths[i] > 0) std::memset(in.SetLength(lengths[i]), 'z', lengths[i]);
    String out("keep");
    EXPECT_FALSE(bf.DecryptString(in, out)) << "row " << i;
    EXPECT_EQ("keep", Bytes(out)) << "row " << i;
  }
}

}  // namespace
