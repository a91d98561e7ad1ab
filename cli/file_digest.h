// The SHA-256 digest that a shard table records of the files it was cut from, so that a merge
// can tell a shard of another run (another data file or sheet) from one of its own.
#pragma once

#include <string>
#include <string_view>

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
