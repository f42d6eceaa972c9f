/*
 * Signs and checks release files with Ed25519 over a SHA-512 digest of their content.
 * sign_release() copies the input to the output piece by piece while hashing it and signs
 * signed_message(). It then appends a trailer of product, version, their two-byte lengths, raw
 * public key, signature and magic. verify_release() reads that trailer back from the end of a
 * ReleaseFile, checks the magic, the lengths and the embedded key, and hashes everything before
 * the texts. It then confirms that the size is unchanged and verifies the signature, so both sides
 * must keep the same order.
 */
#include "platform/signature.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "common/system_error.h"
#include "platform/linux/handles.h"

namespace ludora::platform {

namespace {

// Pieces of 64 KiB bound the buffer however large the file is.
constexpr std::size_t piece_size = 1 << 16;
constexpr std::size_t digest_size = 64;

using KeyPtr = Owned<EVP_PKEY, &EVP_PKEY_free>;
using BioPtr = Owned<BIO, &BIO_free>;
using DigestContext = Owned<EVP_MD_CTX, &EVP_MD_CTX_free>;

Result<std::string> raw_public_key(EVP_PKEY* key) {
  // Only Ed25519 keys are accepted; the raw public key is what the trailer carries and what
  // verification compares.
  if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) return Error{"密钥不是 Ed25519 密钥"};
  std::string raw(signature_key_size, '\0');
  std::size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
      length != signature_key_size) {
    return Error{"无法读取公钥"};
  }
  return raw;
}

// A big-endian two-byte length comes before the text, so "1.2" becomes 0x00 0x03 followed by
// "1.2"; callers keep sizes within signature_text_limit.
void append_text(std::string& out, std::string_view text) {
  out += static_cast<char>(text.size() >> 8);
  out += static_cast<char>(text.size() & 0xff);
  out += text;
}

// What the signature covers.
std::string signed_message(std::string_view product, std::string_view version, const unsigned char* digest) {
  // The prefixes keep product and version apart, so "ab" with "c" and "a" with "bc" produce
  // different signed messages.
  std::string message(signature_magic);
  append_text(message, product);
  append_text(message, version);
  message.append(reinterpret_cast<const char*>(digest), digest_size);
  return message;
}

// SHA-512 over the bytes that read(offset, piece, length) yields, piece by piece.
template <class Read>
Result<std::array<unsigned char, digest_size>> digest_of(std::uint64_t length, Read read) {
  DigestContext ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1) return Error{"无法计算摘要"};
  std::vector<unsigned char> piece(piece_size);
  // Each pass reads at most one piece: a length of 150000 takes 65536, 65536 and 18928 bytes, and
  // a length of zero yields the digest of empty input.
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - offset));
    if (auto got = read(offset, piece.data(), size); !got) return got.failure();
    if (EVP_DigestUpdate(ctx.get(), piece.data(), size) != 1) return Error{"无法计算摘要"};
    offset += size;
  }
  std::array<unsigned char, digest_size> digest{};
  unsigned int digest_length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &digest_length) != 1 || digest_length != digest_size) {
    return Error{"无法计算摘要"};
  }
  return digest;
}

// Reads the two-byte big-endian length that sign_release writes, so 0x01 0x02 gives 258.
unsigned read_length(const unsigned char* at) { return (static_cast<unsigned>(at[0]) << 8) | at[1]; }

Result<void> write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // write() may take only part of the buffer, so it is called until all bytes are out, and it is
  // retried on EINTR.
  while (size > 0) {
    ssize_t put = ::write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return system_failure(errno, "无法写入文件: ");
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return {};
}

}  // namespace

Result<SignedRelease> verify_release(const ReleaseFile& file, std::string_view publisher_public_key_pem) {
  // BIO_new_mem_buf gives a read-only BIO over the PEM text; a failure here or in parsing reports
  // the key as invalid.
  BioPtr bio(BIO_new_mem_buf(publisher_public_key_pem.data(), static_cast<int>(publisher_public_key_pem.size())));
  KeyPtr publisher(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!publisher) return Error{"发布者公钥无效"};
  auto publisher_raw = raw_public_key(publisher.get());
  if (!publisher_raw) return Error{"发布者公钥无效"};

  const std::uint64_t size = file.size();
  if (size < signature_tail_size) return Error{"文件没有签名"};
  std::array<unsigned char, signature_tail_size> tail{};
  if (auto got = file.read(size - signature_tail_size, tail.data(), tail.size()); !got) return got.failure();
  // The tail starts at the two lengths, followed by the public key, the signature and the magic,
  // in the order sign_release appends them.
  const unsigned char* key = tail.data() + 4;
  const unsigned char* signature = key + signature_key_size;
  const unsigned char* magic = signature + signature_size;
  if (std::memcmp(magic, signature_magic.data(), signature_magic.size()) != 0) return Error{"文件没有签名"};
  const unsigned product_length = read_length(tail.data());
  const unsigned version_length = read_length(tail.data() + 2);
  // A text that is empty or too long, or texts that would start before the file does, mean the
  // file carries no trailer.
  if (product_length == 0 || version_length == 0 || product_length > signature_text_limit ||
      version_length > signature_text_limit || size < signature_tail_size + product_length + version_length) {
    return Error{"文件没有签名"};
  }
  // The embedded key is checked before any hashing, so a file signed with another key is refused
  // cheaply.
  if (std::memcmp(key, publisher_raw.value().data(), signature_key_size) != 0) return Error{"签名者不是本程序的发布者"};

  // The signed input ends where the texts begin; in a 1000-byte file with a 6-byte product and a
  // 5-byte version, texts_at is 1000 - signature_tail_size - 11.
  const std::uint64_t texts_at = size - signature_tail_size - product_length - version_length;
  std::string texts(product_length + version_length, '\0');
  if (auto got = file.read(texts_at, reinterpret_cast<unsigned char*>(texts.data()), texts.size()); !got) {
    return got.failure();
  }
  SignedRelease release{texts.substr(0, product_length), texts.substr(product_length)};

  auto digest = digest_of(texts_at, [&file](std::uint64_t offset, unsigned char* out, std::size_t length) {
    return file.read(offset, out, length);
  });
  if (!digest) return digest.failure();
  // The size must still match the one recorded at open, so that the tail, the texts and the hashed
  // bytes all come from the same file length.
  if (auto same = file.unchanged(); !same) return same.failure();

  const std::string message = signed_message(release.product, release.version, digest.value().data());
  DigestContext ctx(EVP_MD_CTX_new());
  // Ed25519 signs in one shot, so no digest type is given and the whole message goes to
  // EVP_DigestVerify.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, publisher.get()) != 1) {
    return Error{"无法校验签名"};
  }
  int verdict = EVP_DigestVerify(ctx.get(), signature, signature_size,
                                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  if (verdict != 1) return Error{"签名无效"};
  return release;
}

Result<SignedRelease> verify_release(const std::filesystem::path& file, std::string_view publisher_public_key_pem) {
  auto opened = ReleaseFile::open(file);
  if (!opened) return opened.failure();
  return verify_release(opened.value(), publisher_public_key_pem);
}

Result<void> sign_release(const std::filesystem::path& private_key_pem, const std::filesystem::path& input,
                          const std::filesystem::path& output, std::string_view product, std::string_view version) {
  if (product.empty() || version.empty() || product.size() > signature_text_limit ||
      version.size() > signature_text_limit) {
    return Error{"产品名和版本号须为 1 到 255 字节"};
  }
  OwnedStream key_file(std::fopen(private_key_pem.c_str(), "rb"));
  if (!key_file) return system_failure(errno, "无法读取私钥: ");
  KeyPtr key(PEM_read_PrivateKey(key_file.get(), nullptr, nullptr, nullptr));
  key_file.reset();
  if (!key) return Error{"私钥无效"};
  auto raw = raw_public_key(key.get());
  if (!raw) return raw.failure();

  std::error_code same_error;
  // Opening the output with O_TRUNC would empty the input if both were the same file; when the
  // output does not exist yet, equivalent() sets an error and signing goes on.
  if (std::filesystem::equivalent(input, output, same_error)) return Error{"输出文件不能是输入文件"};
  const UniqueFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return system_failure(errno, "无法读取文件: ");
  const int in_fd = in.get();
  struct stat info {};
  if (::fstat(in_fd, &info) != 0) return system_failure(errno, "无法读取文件: ");
  if (!S_ISREG(info.st_mode)) return Error{"无法读取文件: 不是普通文件"};

  // O_NOFOLLOW makes a link at the output name fail the open.
  const UniqueFd out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) return system_failure(errno, "无法写入文件: ");
  const int out_fd = out.get();

  // One pass: each piece is hashed and copied to the output.
  auto digest =
      digest_of(static_cast<std::uint64_t>(info.st_size),
                [in_fd, out_fd](std::uint64_t offset, unsigned char* piece, std::size_t length) -> Result<void> {
                  // The input is read with pread at the offset requested, while the output is
                  // written sequentially, so the output receives the bytes in the order digest_of
                  // asks for them.
                  for (std::size_t done = 0; done < length;) {
                    ssize_t got = ::pread(in_fd, piece + done, length - done, static_cast<off_t>(offset + done));
                    if (got < 0 && errno == EINTR) continue;
                    if (got < 0) return system_failure(errno, "无法读取文件: ");
                    // The input ended before the size that fstat reported.
                    if (got == 0) return Error{"文件在签名时被改动"};
                    done += static_cast<std::size_t>(got);
                  }
                  return write_all(out_fd, piece, length);
                });
  if (!digest) return digest.failure();

  const std::string message = signed_message(product, version, digest.value().data());
  DigestContext ctx(EVP_MD_CTX_new());
  unsigned char signature[signature_size];
  std::size_t signature_length = sizeof signature;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &signature_length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1 ||
      signature_length != signature_size) {
    return Error{"签名失败"};
  }

  std::string trailer;
  trailer += product;
  trailer += version;
  trailer += static_cast<char>(product.size() >> 8);
  trailer += static_cast<char>(product.size() & 0xff);
  trailer += static_cast<char>(version.size() >> 8);
  trailer += static_cast<char>(version.size() & 0xff);
  trailer += raw.value();
  trailer.append(reinterpret_cast<const char*>(signature), signature_size);
  trailer += signature_magic;
  if (auto written = write_all(out_fd, trailer.data(), trailer.size()); !written) return written;
  // EINVAL from fsync means the descriptor does not support syncing, and it is not treated as a
  // failure.
  if (::fsync(out_fd) != 0 && errno != EINVAL) return system_failure(errno, "无法写入文件: ");
  return {};
}

}  // namespace ludora::platform
