/*
 * Declares the table of libcrypto functions the hot updater calls and the accessor that loads it.
 */
#pragma once
// OpenSSL's libcrypto, opened when an update is first checked (see
// core/system_library.h).
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <expected>
#include <string>

#include "core/system_library.h"

// Each entry pairs a CryptoApi member name with a libcrypto symbol. The struct expands this list
// with TOLVANE_API_FIELD and crypto_api() expands it with TOLVANE_API_BIND, so adding a function
// takes one new line here.
#define TOLVANE_CRYPTO_API(X)                               \
  X(digest, EVP_Digest)                                     \
  X(sha256, EVP_sha256)                                     \
  X(blake2b512, EVP_blake2b512)                             \
  X(md_ctx_new, EVP_MD_CTX_new)                             \
  X(md_ctx_free, EVP_MD_CTX_free)                           \
  X(digest_init_ex, EVP_DigestInit_ex)                      \
  X(digest_update, EVP_DigestUpdate)                        \
  X(digest_final_ex, EVP_DigestFinal_ex)                    \
  X(pkey_new_raw_private_key, EVP_PKEY_new_raw_private_key) \
  X(pkey_new_raw_public_key, EVP_PKEY_new_raw_public_key)   \
  X(pkey_get_raw_public_key, EVP_PKEY_get_raw_public_key)   \
  X(pkey_free, EVP_PKEY_free)                               \
  X(digest_sign_init, EVP_DigestSignInit)                   \
  X(digest_sign, EVP_DigestSign)                            \
  X(digest_verify_init, EVP_DigestVerifyInit)               \
  X(digest_verify, EVP_DigestVerify)                        \
  X(rand_bytes, RAND_bytes)

namespace tolvane {

// Members carry the first name of each pair, e.g. sha256 for EVP_sha256.
struct CryptoApi {
  TOLVANE_CRYPTO_API(TOLVANE_API_FIELD)
};

// The library, loaded once; or why it cannot be.
std::expected<const CryptoApi*, std::string> crypto_api();

}  // namespace tolvane
