#include "digest/header_copy.h"

#include <cstdint>
#include <cstring>

namespace {

#if defined(__SSE2__) && !defined(TESSARUNE_PORTABLE_HEADER_SEARCH)
// Sixteen bytes, read as one aligned load; may_alias lets it read the text's chars.
using TextBlock = char __attribute__((vector_size(16), may_alias));
constexpr std::uintptr_t kBlockSize = sizeof(TextBlock);

// One bit for each byte of the aligned block at `block` that is `wanted` or the NUL.
//
// The block that holds the NUL is read past the NUL: an aligned block never crosses into
// another page, so that is safe, but the address checker would see those bytes as outside
// the text. It is told not to look at this one load.
__attribute__((no_sanitize("address"))) unsigned MatchesInBlock(const char* block,
                                                                TextBlock wantedBytes) {
  const TextBlock bytes = *reinterpret_cast<const TextBlock*>(block);
  return static_cast<unsigned>(
      __builtin_ia32_pmovmskb128((bytes == wantedBytes) | (bytes == TextBlock{})));
}
#endif

}  // namespace

const char* FindInText(const char* read, char wanted) {
#if defined(__SSE2__) && !defined(TESSARUNE_PORTABLE_HEADER_SEARCH)
  const TextBlock wantedBytes = TextBlock{} + wanted;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(read);
  const std::uintptr_t offset = address % kBlockSize;
  const char* block = reinterpret_cast<const char*>(address - offset);
  // The bytes of the first block in front of `read` are shifted out.
  unsigned matches = MatchesInBlock(block, wantedBytes) >> offset;
  if (matches != 0) return read + __builtin_ctz(matches);
  for (;;) {
    block += kBlockSize;
    matches = MatchesInBlock(block, wantedBytes);
    if (matches != 0) return block + __builtin_ctz(matches);
  }
#else
  // A plain loop for the short runs; longer ones go to the library, which stops at either
  // byte in one pass (a one-byte set is a search for that byte).
  constexpr int kShortRun = 64;
  for (int i = 0; i < kShortRun; ++i, ++read) {
    if (*read == wanted || *read == '\0') return read;
  }
  const char set[] = {wanted, '\0'};
  return read + std::strcspn(read, set);
#endif
}
