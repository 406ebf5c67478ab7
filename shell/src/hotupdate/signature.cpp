/*
 * Implements the two-line Ed25519 key and signature texts on top of a self-contained base64 codec
 * and the OpenSSL EVP calls reached through crypto_api(). record_of turns either the text or the
 * base64 of the text into the fixed-size binary record of its second line. The parsers slice that
 * record into key id and key bytes, and the *_text functions build the reverse. sign_message signs
 * the raw message as an "Ed" record, while verify_signature also accepts "ED" records, whose
 * signature covers the BLAKE2b-512 of the message. Public functions load the library first; the
 * helpers assume it is loaded.
 */
#include "hotupdate/signature.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "hotupdate/crypto_api.h"

namespace tolvane {
namespace {

// Serves both as the start of the first line and as the test that tells the plain text from its
// base64 form.
constexpr std::string_view comment_prefix = "untrusted comment:";
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Only called once crypto_api() has loaded: every key and context comes
// from it.
const CryptoApi& crypto() {
  return **crypto_api();
}

struct PkeyFree {
  // unique_ptr calls this only for non-null pointers, so a failed key creation never reaches
  // pkey_free.
  void operator()(EVP_PKEY* key) const { crypto().pkey_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { crypto().md_ctx_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Answers the position in the standard alphabet, 0 to 63; '=' and every other byte answer -1.
int base64_value(char c) {
  const auto pos = alphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Minisign prints the key id as the hex of a little-endian 64-bit number.
std::string key_id_hex(const std::array<unsigned char, 8>& id) {
  std::string hex;
  // Walks the id from its last byte: id bytes 01 02 ... 08 print as "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) hex += fmt::format("{:02X}", *it);
  return hex;
}

// The two-line text: accepted as it is or as the base64 of itself. Answers
// the binary record of its second line.
std::expected<std::string, std::string> record_of(std::string_view input, std::size_t size,
                                                  std::string_view what) {
  std::string text;
  // A text that starts with the comment prefix is taken as it is; anything else must be base64
  // whose decoding is the text.
  if (input.starts_with(comment_prefix)) {
    text = input;
  } else {
    auto decoded = base64_decode(input);
    if (!decoded) return std::unexpected(fmt::format("{} is neither text nor base64 of it", what));
    text = std::move(*decoded);
  }
  const auto first_end = text.find('\n');
  // Rechecked after decoding, because base64 of some other text would decode without error.
  if (!text.starts_with(comment_prefix) || first_end == std::string::npos) {
    return std::unexpected(fmt::format("{} lacks its comment line", what));
  }
  std::string_view line(text);
  line.remove_prefix(first_end + 1);
  // Only the second line counts. A third line or a CRLF ending is ignored.
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto record = base64_decode(line);
  // Sizes are exact: 42 for a public key ("Ed", 8-byte id, 32-byte key), 74 for a secret key
  // (adding the 32-byte public key) and 74 for a signature (tag, id, 64-byte signature).
  if (!record || record->size() != size)
    return std::unexpected(fmt::format("{} has a malformed key line", what));
  return record;
}

template <std::size_t N>
void copy_out(std::array<unsigned char, N>& out, std::string_view bytes) {
  // Reads exactly N bytes without bounds checks. Callers pass slices of records whose size
  // record_of has already fixed.
  std::copy_n(bytes.begin(), N, out.begin());
}

std::string two_lines(std::string_view comment, std::string_view record) {
  // The comment line gets one space after the prefix, and both lines end in a newline, matching
  // what record_of reads.
  return fmt::format("{} {}\n{}\n", comment_prefix, comment, base64_encode(record));
}

std::string as_bytes(const auto& array) {
  return std::string(reinterpret_cast<const char*>(array.data()), array.size());
}

// BLAKE2b-512 of the message: the pre-hashed "ED" signatures sign this.
std::expected<std::string, std::string> blake2b(std::string_view message) {
  const CryptoApi& c = crypto();
  MdCtx ctx(c.md_ctx_new());
  unsigned char out[64];
  unsigned int size = 0;
  // Fails as a whole when no context can be made or any step answers other than 1.
  if (!ctx || c.digest_init_ex(ctx.get(), c.blake2b512(), nullptr) != 1 ||
      c.digest_update(ctx.get(), message.data(), message.size()) != 1 ||
      c.digest_final_ex(ctx.get(), out, &size) != 1) {
    return std::unexpected("BLAKE2b unavailable");
  }
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Reserves room for the padded output, 4 characters per started group of 3 bytes; for example, 5
  // bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Whole 3-byte groups become 4 characters; 1 or 2 leftover bytes are handled below with '='
  // padding. Example: "Ma" skips the loop and yields "TWE=", while "M" yields "TQ==".
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty() || text.size() % 4 != 0) return std::unexpected("bad base64 length");
  std::size_t padding = 0;
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with('=')) {
    padding = 1;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned v = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Pad positions decode as zero bits and are cut off after the loop; an '=' anywhere else
    // counts as a bad character.
    const bool pad = i >= text.size() - padding;
    const int d = pad ? 0 : base64_value(text[i]);
    if (d < 0) return std::unexpected("bad base64 character");
    v = (v << 6) | static_cast<unsigned>(d);
    if (i % 4 == 3) {
      out += static_cast<char>((v >> 16) & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
      out += static_cast<char>(v & 0xFF);
      v = 0;
    }
  }
  // Each '=' marks one byte of the last group that is not data: "TWE=" yields 3 bytes, then 1 is
  // dropped, leaving "Ma".
  out.resize(out.size() - padding);
  return out;
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  auto record = record_of(text, 42, "public key");
  if (!record) return std::unexpected(record.error());
  // Only the tag "Ed" is accepted; the 8 bytes after it are the key id and the last 32 the key.
  if (!record->starts_with("Ed")) return std::unexpected("public key is not Ed25519");
  PublicKey key;
  copy_out(key.key_id, std::string_view(*record).substr(2, 8));
  copy_out(key.key, std::string_view(*record).substr(10, 32));
  return key;
}

std::expected<SecretKey, std::string> parse_secret_key(std::string_view text) {
  auto record = record_of(text, 74, "secret key");
  if (!record) return std::unexpected(record.error());
  if (!record->starts_with("Ed")) return std::unexpected("secret key is not Ed25519");
  SecretKey key;
  const std::string_view bytes(*record);
  // Record layout: the tag at 0, the id at 2, the seed at 10 and the public key at 42.
  copy_out(key.key_id, bytes.substr(2, 8));
  copy_out(key.seed, bytes.substr(10, 32));
  copy_out(key.public_key, bytes.substr(42, 32));
  return key;
}

std::string public_key_text(const PublicKey& key) {
  return two_lines("minisign public key: " + key_id_hex(key.key_id),
                   "Ed" + as_bytes(key.key_id) + as_bytes(key.key));
}

std::string secret_key_text(const SecretKey& key) {
  return two_lines("tolvane secret key: " + key_id_hex(key.key_id),
                   "Ed" + as_bytes(key.key_id) + as_bytes(key.seed) + as_bytes(key.public_key));
}

PublicKey public_part(const SecretKey& key) {
  return PublicKey{key.key_id, key.public_key};
}

std::expected<SecretKey, std::string> generate_secret_key() {
  const auto loaded = crypto_api();
  if (!loaded) return std::unexpected(loaded.error());
  const CryptoApi& c = **loaded;
  SecretKey key;
  // Both the seed and the key id are random. Verification uses the id to reject signatures made by
  // other keys.
  if (c.rand_bytes(key.seed.data(), key.seed.size()) != 1 ||
      c.rand_bytes(key.key_id.data(), key.key_id.size()) != 1) {
    return std::unexpected("no random bytes");
  }
  // The public key is derived from the seed, so the two halves of the secret record match.
  Pkey pkey(c.pkey_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
  std::size_t size = key.public_key.size();
  if (!pkey || c.pkey_get_raw_public_key(pkey.get(), key.public_key.data(), &size) != 1) {
    return std::unexpected("Ed25519 unavailable");
  }
  return key;
}

std::expected<std::string, std::string> sign_message(const SecretKey& key, std::string_view message) {
  const auto loaded = crypto_api();
  if (!loaded) return std::unexpected(loaded.error());
  const CryptoApi& c = **loaded;
  Pkey pkey(c.pkey_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
  MdCtx ctx(c.md_ctx_new());
  unsigned char signature[64];
  std::size_t size = sizeof signature;
  // Ed25519 signs the message in one call with no digest name, hence the null digest arguments.
  if (!pkey || !ctx || c.digest_sign_init(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      c.digest_sign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.data()),
                    message.size()) != 1) {
    return std::unexpected("signing failed");
  }
  // Tagged "Ed", so every signature made here covers the raw message, not its BLAKE2b.
  return two_lines("signature from tolvane secret key: " + key_id_hex(key.key_id),
                   "Ed" + as_bytes(key.key_id) + std::string(reinterpret_cast<const char*>(signature), size));
}

std::expected<void, std::string> verify_signature(std::string_view public_key, std::string_view signature,
                                                  std::string_view message) {
  const auto loaded = crypto_api();
  if (!loaded) return std::unexpected(loaded.error());
  const CryptoApi& c = **loaded;
  // The key, like the signature, is accepted as text or as the base64 of the text.
  auto key = parse_public_key(public_key);
  if (!key) return std::unexpected(key.error());
  auto record = record_of(signature, 74, "signature");
  if (!record) return std::unexpected(record.error());
  const std::string_view bytes(*record);
  const auto algorithm = bytes.substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return std::unexpected("signature is not Ed25519");
  // A different key id fails here with its own reason, before any cryptography is done.
  if (bytes.substr(2, 8) != as_bytes(key->key_id)) return std::unexpected("signed by another key");
  // Declared outside the branch so that `message` may point into it until the verify call below.
  std::string prehashed;
  if (algorithm == "ED") {
    auto digest = blake2b(message);
    if (!digest) return std::unexpected(digest.error());
    prehashed = std::move(*digest);
    message = prehashed;
  }
  Pkey pkey(c.pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->key.data(), key->key.size()));
  MdCtx ctx(c.md_ctx_new());
  if (!pkey || !ctx || c.digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return std::unexpected("Ed25519 unavailable");
  }
  // The 64 signature bytes follow the tag and the 8-byte id; record_of guaranteed 74 bytes, so
  // offset 10 plus 64 stays in range.
  const auto* sig = reinterpret_cast<const unsigned char*>(bytes.data() + 10);
  if (c.digest_verify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(message.data()),
                      message.size()) != 1) {
    return std::unexpected("signature does not match");
  }
  return {};
}

}  // namespace tolvane
