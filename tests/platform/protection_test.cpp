/*
 * Tests the Protector, which turns texts into base64 values with a 32-byte key file at a given
 * path, and the free protect and unprotect functions, which use the user's default key. Each test
 * gets a fresh temporary folder from the fixture, so key files never carry over between tests. The
 * tests cover round trips, empty text, the key file's size and mode, and refusal of values made
 * with another key, altered or malformed. They also check that concurrent first users agree on one
 * key, and where the default key lives, including its one-time move from its former place.
 */
#include "platform/protection.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "support/environment.h"
#include "support/temp_dir.h"

namespace ludora::platform {
namespace {

class ProtectionTest : public ::testing::Test {
 protected:
  ludora::testing::TempDir temp_;
  const std::filesystem::path& dir_ = temp_.path();
};

// Base64 text with one decoded byte changed.
std::string flip_byte(const std::string& base64, std::size_t index) {
  // The buffer is as long as the base64 text, which is always more than its decoded size, since
  // four characters decode to three bytes.
  std::string raw(base64.size(), '\0');
  // EVP_DecodeBlock returns three bytes for every four characters and counts padding as bytes, so
  // an 8-character value ending in "==" gives n = 6.
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                          reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
  // Dropping one byte per '=' leaves the real data, so the 6 bytes above become 4.
  raw.resize(static_cast<std::size_t>(n) - (base64.ends_with("==") ? 2 : base64.ends_with("=") ? 1 : 0));
  // XOR with 0x01 changes only the lowest bit, and index must be below the decoded size.
  raw[index] = static_cast<char>(raw[index] ^ 0x01);
  // Base64 needs four characters per started group of three bytes, so 4 bytes need 4 * 2 = 8
  // characters.
  std::string out(4 * ((raw.size() + 2) / 3), '\0');
  n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(raw.data()),
                      static_cast<int>(raw.size()));
  // Trims to the character count EVP_EncodeBlock reports.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The texts cover plain ASCII, a token-like text, multibyte UTF-8, a long run and an embedded NUL,
// which the length-8 constructor keeps.
TEST_F(ProtectionTest, RoundTripOfTexts) {
  Protector protector(dir_ / "key");
  for (const std::string& text : std::vector<std::string>{"a", "eyJhbGciOiJIUzI1NiJ9.token", "会员令牌",
                                                          std::string(5000, 'z'), std::string("nul\0byte", 8)}) {
    auto sealed = protector.protect(text);
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    EXPECT_NE(sealed.value(), text);
    // Every sealed character must come from the standard base64 alphabet or its padding.
    EXPECT_EQ(sealed.value().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    auto opened = protector.unprotect(sealed.value());
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value(), text);
    // A second protector over the same key file (the next start) unprotects it too.
    EXPECT_EQ(Protector(dir_ / "key").unprotect(sealed.value()).value(), text);
  }
  // The same text never gives the same value twice.
  EXPECT_NE(protector.protect("same").value(), protector.protect("same").value());
}

// Empty text is passed through both ways instead of becoming a sealed value of nothing.
TEST_F(ProtectionTest, EmptyTextStaysEmpty) {
  Protector protector(dir_ / "key");
  EXPECT_EQ(protector.protect("").value(), "");
  EXPECT_EQ(protector.unprotect("").value(), "");
}

TEST_F(ProtectionTest, KeyFileIsReadableByTheUserAlone) {
  Protector protector(dir_ / "key");
  // The file is checked only after one protect call, so the key is known to exist by then.
  ASSERT_TRUE(protector.protect("x").ok());
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "key").c_str(), &info), 0);
  // Masking with 0777 compares only the permission bits, not the file type bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "key"), 32u);
}

// A value sealed with another key, one with any decoded byte changed, and malformed text must all
// be refused.
TEST_F(ProtectionTest, ValuesOfAnotherKeyOrAlteredDoNotUnprotect) {
  Protector mine(dir_ / "mine");
  Protector theirs(dir_ / "theirs");
  const auto sealed = theirs.protect("their token").value();
  auto refused = mine.unprotect(sealed);
  EXPECT_FALSE(refused.ok());

  const auto own = mine.protect("my token").value();
  // Decoded length from the base64 length: a 24-character value ending in one '=' holds 24 / 4 * 3
  // - 1 = 17 bytes.
  const std::size_t raw_size = own.size() / 4 * 3 - (own.ends_with("==") ? 2 : own.ends_with("=") ? 1 : 0);
  for (std::size_t i = 0; i < raw_size; ++i) {
    // Each position gets its own altered copy, so no decoded byte of the value goes unchecked.
    EXPECT_FALSE(mine.unprotect(flip_byte(own, i)).ok()) << "byte " << i;
  }
  for (const std::string& bad :
       std::vector<std::string>{"not base64!", "QUJD", "====", "AAAA", own.substr(0, own.size() - 4)}) {
    EXPECT_FALSE(mine.unprotect(bad).ok()) << bad;
  }
  // The untouched value still opens after all the refusals.
  EXPECT_EQ(mine.unprotect(own).value(), "my token");
}

// Eight threads each build their own Protector over a key file that does not exist yet, and the
// one made afterwards must open every value. This only passes if all of them ended up with the
// same key.
TEST_F(ProtectionTest, ConcurrentFirstUseAgreesOnOneKey) {
  std::vector<std::string> sealed(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    // i is captured by value so each thread fills its own slot, and the vector is sized beforehand
    // so the slots never move.
    threads.emplace_back([&, i] { sealed[i] = Protector(dir_ / "key").protect("t" + std::to_string(i)).value(); });
  }
  // All threads are joined before the key is used again, so the sealed values are complete.
  for (auto& t : threads) t.join();
  Protector protector(dir_ / "key");
  for (std::size_t i = 0; i < sealed.size(); ++i)
    EXPECT_EQ(protector.unprotect(sealed[i]).value(), "t" + std::to_string(i));
}

// The user's key, as the program finds it through its per-user folders.
class DefaultKeyTest : public ProtectionTest {
 protected:
  // Points the data folder at the temporary folder and the runtime folder at a private "run"
  // folder, which is made with owner-only rights first.
  void SetUp() override {
    ProtectionTest::SetUp();
    std::filesystem::create_directory(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    env_.set("XDG_DATA_HOME", dir_.c_str());
    env_.set("XDG_RUNTIME_DIR", (dir_ / "run").c_str());
  }
  // The program's own folder under the data folder that SetUp sets.
  std::filesystem::path data() const { return dir_ / "tevrin-Ludora"; }
  ludora::testing::Environment env_;
};

// Reads the file as raw bytes, so key contents compare exactly.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The default key sits in a "keys" subfolder of the program's data folder, never at its top, and
// that subfolder allows only its owner.
TEST_F(DefaultKeyTest, LivesInAFolderOfItsOwnBesideTheSettings) {
  auto sealed = platform::protect("token");
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  const auto key = data() / "keys" / "protection.key";
  EXPECT_EQ(default_key_file().value(), key);
  EXPECT_EQ(std::filesystem::file_size(key), 32u);
  EXPECT_FALSE(std::filesystem::exists(data() / "protection.key"));
  struct stat info {};
  ASSERT_EQ(::stat(key.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(platform::unprotect(sealed.value()).value(), "token");
}

// A key made at the former place with a plain Protector must keep opening its values after the
// first default unprotect moves it. After the move, the former path is gone, and the new file
// holds the same bytes with mode 0600.
TEST_F(DefaultKeyTest, AKeyAtItsFormerPlaceIsMovedOnceAndKeepsItsTokens) {
  const auto former = data() / "protection.key";
  std::filesystem::create_directories(data());
  const auto sealed = Protector(former).protect("stored token").value();
  const std::string former_key = read_all(former);

  EXPECT_EQ(platform::unprotect(sealed).value(), "stored token");
  const auto key = data() / "keys" / "protection.key";
  EXPECT_FALSE(std::filesystem::exists(former));
  EXPECT_EQ(read_all(key), former_key);
  struct stat info {};
  ASSERT_EQ(::stat(key.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Once moved, a file appearing at the former place is not taken for the key.
  { std::ofstream(former, std::ios::binary) << std::string(32, 'x'); }
  // A 32-byte file later placed at the former path is ignored. The value still opens, the moved
  // key is unchanged, and the planted file is left as written.
  EXPECT_EQ(platform::unprotect(sealed).value(), "stored token");
  EXPECT_EQ(read_all(key), former_key);
  EXPECT_EQ(read_all(former), std::string(32, 'x'));
}

}  // namespace
}  // namespace ludora::platform
