/*
 * Checks the signed-release format from both ends: sign_release appends a trailer to a copy of the
 * input, and verify_release reads that trailer back against a publisher's PEM key. Each test gets
 * a fresh fixture with two throwaway Ed25519 key pairs and a 21-byte release. It signs through the
 * sign helper, then reads, alters or verifies the output. Together the tests fix the trailer
 * layout byte by byte, the error text for each kind of refusal, and which paths and arguments are
 * turned down outright.
 */
#include "platform/signature.h"

#include <cstdlib>

#include "build_settings.h"
#include "platform/process.h"
#include "support.h"

namespace ludora::testing {
namespace {

class SignatureTest : public ::testing::Test {
 protected:
  TempDir dir;
  KeyPair publisher = make_key(dir.path(), "publisher");
  KeyPair stranger = make_key(dir.path(), "stranger");
  fs::path original = dir.path() / "release.bin";
  fs::path signed_file = dir.path() / "release.signed";

  void SetUp() override {
    // The explicit length keeps the zero bytes inside the body. 1 + 16 letters + 3 escapes make
    // 20, and the literal's closing zero makes 21, which the self-signing check relies on.
    write_file(original, std::string("\x7f"
                                     "ELF release body\0\1\2",
                                     21));
  }
};

Result<void> sign(const KeyPair& key, const fs::path& input, const fs::path& output,
                  const std::string& product = "TevrinLudora", const std::string& version = "2.3.0") {
  return platform::sign_release(key.private_pem, input, output, product, version);
}

TEST_F(SignatureTest, TrailerHoldsOriginalProductVersionKeySignatureAndMagic) {
  ASSERT_TRUE(sign(publisher, original, signed_file).ok());
  const std::string body = read_file(original);
  const std::string all = read_file(signed_file);
  // 12 and 5 are the lengths of "TevrinLudora" and "2.3.0". The fixed 108 bytes are two 2-byte
  // lengths, the 32-byte public key, a 64-byte signature and the 8-byte magic (4 + 32 + 64 + 8).
  ASSERT_EQ(all.size(), body.size() + 12 + 5 + 108);
  EXPECT_EQ(all.substr(0, body.size()), body);
  EXPECT_EQ(all.substr(body.size(), 17), "TevrinLudora2.3.0");
  // The lengths are stored high byte first: 0x000c is 12 for the product and 0x0005 is 5 for the
  // version.
  EXPECT_EQ(all.substr(body.size() + 17, 4), std::string("\0\x0c\0\x05", 4));
  EXPECT_EQ(all.substr(body.size() + 21, 32), publisher.raw_public);
  EXPECT_EQ(all.substr(all.size() - 8), "LUDSIG02");
  auto verified = platform::verify_release(signed_file, publisher.public_pem);
  ASSERT_TRUE(verified.ok()) << verified.error();
  EXPECT_EQ(verified.value().product, "TevrinLudora");
  EXPECT_EQ(verified.value().version, "2.3.0");
}

TEST_F(SignatureTest, RefusesEveryFileThatIsNotThePublishersRelease) {
  ASSERT_TRUE(sign(publisher, original, signed_file).ok());
  const std::string good = read_file(signed_file);
  fs::path by_stranger = dir.path() / "stranger.signed";
  ASSERT_TRUE(sign(stranger, original, by_stranger).ok());

  // A stranger's trailer with the publisher's key put in: the signature no longer matches.
  std::string forged = read_file(by_stranger);
  // size - 104 is where the 32-byte key starts, right after the two length fields that open the
  // last 108 bytes.
  forged.replace(forged.size() - 104, 32, publisher.raw_public);
  std::string flipped = good;
  flipped[3] ^= 0x01;
  std::string bad_signature = good;
  // size - 20 falls inside the 64 signature bytes, which run from size - 72 to size - 8.
  bad_signature[bad_signature.size() - 20] ^= 0x01;
  // The signed version or product changed in the trailer: "2.3.0" made "2.9.0", "Tevrin" made "Tevrim".
  const std::size_t texts = good.size() - 108 - 17;
  std::string other_version = good;
  // Adding 12 skips the product; index 2 of "2.3.0" is its '3'.
  other_version[texts + 12 + 2] = '9';
  std::string other_product = good;
  other_product[texts + 5] = 'm';
  // Lengths that do not fit the file.
  std::string long_texts = good;
  // The high byte of the product length becomes 0x7f, which gives 0x7f0c bytes, far more than the
  // file holds.
  long_texts[good.size() - 108] = '\x7f';
  std::string empty_version = good;
  // This is the low byte of the version length, so 0x0005 becomes 0, an empty version.
  empty_version[good.size() - 108 + 3] = '\0';

  struct Case {
    const char* name;
    std::string content;
    std::string error;
  };
  // Trailers that cannot be read (missing or old magic, lengths that do not fit) share the message
  // given to unsigned files. Readable trailers whose signature fails share a second message. A
  // sound trailer made with another key gets a third.
  const std::vector<Case> cases = {
      {"unsigned", read_file(original), "文件没有签名"},
      {"empty", "", "文件没有签名"},
      {"truncated at the end", good.substr(0, good.size() - 1), "文件没有签名"},
      {"cut in the body", good.substr(0, 5) + good.substr(10), "签名无效"},
      {"other signer", read_file(by_stranger), "签名者不是本程序的发布者"},
      {"publisher key, stranger signature", forged, "签名无效"},
      {"body changed", flipped, "签名无效"},
      {"signature changed", bad_signature, "签名无效"},
      {"signed version changed", other_version, "签名无效"},
      {"signed product changed", other_product, "签名无效"},
      {"texts longer than the file", long_texts, "文件没有签名"},
      {"empty version", empty_version, "文件没有签名"},
      {"old trailer form", good.substr(0, good.size() - 8) + "LUDSIG01", "文件没有签名"},
  };
  for (const auto& c : cases) {
    fs::path file = dir.path() / "candidate";
    write_file(file, c.content);
    auto verdict = platform::verify_release(file, publisher.public_pem);
    EXPECT_FALSE(verdict.ok()) << c.name;
    if (!verdict.ok()) {
      EXPECT_EQ(verdict.error(), c.error) << c.name;
    }
  }
}

TEST_F(SignatureTest, ReportsUnusableInputs) {
  ASSERT_TRUE(sign(publisher, original, signed_file).ok());
  EXPECT_FALSE(platform::verify_release(signed_file, "not a key").ok());
  EXPECT_FALSE(platform::verify_release(dir.path() / "missing", publisher.public_pem).ok());
  EXPECT_FALSE(platform::verify_release(dir.path(), publisher.public_pem).ok());
  // A link is not followed to a signed file, and a file others may change is not taken.
  fs::create_symlink(signed_file, dir.path() / "link");
  EXPECT_FALSE(platform::verify_release(dir.path() / "link", publisher.public_pem).ok());
  // Giving others write permission is enough to be refused, although the content is still the
  // valid signed release.
  fs::permissions(signed_file, fs::perms::others_write, fs::perm_options::add);
  auto open_to_others = platform::verify_release(signed_file, publisher.public_pem);
  ASSERT_FALSE(open_to_others.ok());
  EXPECT_EQ(open_to_others.error(), "无法读取文件: 不属于当前用户或可被他人写入");
  EXPECT_FALSE(platform::sign_release(dir.path() / "missing.pem", original, signed_file, "TevrinLudora", "2.3.0").ok());
  // Signing a file onto itself would destroy it.
  EXPECT_FALSE(sign(publisher, original, original).ok());
  // The original keeps its 21 bytes, so the refusal comes before anything is written.
  EXPECT_EQ(read_file(original).size(), 21u);
  for (const auto& [product, version] : std::vector<std::pair<std::string, std::string>>{
           {"", "2.3.0"}, {"TevrinLudora", ""}, {std::string(256, 'p'), "2.3.0"}}) {
    EXPECT_FALSE(sign(publisher, original, signed_file, product, version).ok()) << product.size() << " " << version;
  }
}

TEST_F(SignatureTest, EmptyReleaseCanBeSigned) {
  write_file(original, "");
  ASSERT_TRUE(sign(publisher, original, signed_file, "P", "1").ok());
  // An empty body with product "P" and version "1" gives 0 + 1 + 1 + 108 = 110 bytes.
  EXPECT_EQ(fs::file_size(signed_file), 110u);
  EXPECT_TRUE(platform::verify_release(signed_file, publisher.public_pem).ok());
}

// The signing tool with the build's own key pair gives a file that this build accepts.
TEST_F(SignatureTest, SigningToolSignsForThisBuild) {
  auto self = platform::executable_path();
  ASSERT_TRUE(self.ok());
  // The folder two levels above the test executable is taken as the build folder, which holds the
  // tool and the build's key.
  fs::path build = self.value().parent_path().parent_path();
  fs::path tool = build / "tools" / "release-signer" / "ludora-sign";
  fs::path key = build / "keys" / "publisher.pem";
  if (!fs::exists(tool) || !fs::exists(key)) GTEST_SKIP() << "ludora-sign or the build key is not built";

  std::string command =
      tool.string() + " " + key.string() + " " + original.string() + " " + signed_file.string() + " TevrinLudora 2.4.1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The file is checked with the key built into this program; the test's own publisher key must
  // refuse the same file.
  auto verified = platform::verify_release(signed_file, build::PUBLISHER_PUBLIC_KEY_PEM);
  ASSERT_TRUE(verified.ok()) << verified.error();
  EXPECT_EQ(verified.value().product, "TevrinLudora");
  EXPECT_EQ(verified.value().version, "2.4.1");
  EXPECT_FALSE(platform::verify_release(signed_file, publisher.public_pem).ok());

  // Without the product and the version it signs nothing.
  for (const std::string& arguments :
       {std::string(" only-one-argument"), " " + key.string() + " " + original.string() + " " + signed_file.string()}) {
    // The tool's standard error is thrown away; only its non-zero exit status is checked.
    std::string usage = tool.string() + arguments + " 2>/dev/null";
    EXPECT_NE(std::system(usage.c_str()), 0) << arguments;
  }
}

}  // namespace
}  // namespace ludora::testing
