/*
 * Hashes the bytes with nettle's SHA-256 and spells the 32-byte digest as 64 lower-case
 * hexadecimal digits, high nibble first.
 */
#include "file_digest.h"

#include <nettle/sha2.h>

#include <cstdint>

std::string sha256_hex(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : digest) {
    out += hex[b >> 4];
    out += hex[b & 0x0F];
  }
  return out;
}
