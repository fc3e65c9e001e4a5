// fml's default digest ("matome okuri" in its "gz" form): the text of its plain digest
// (fml_mbox_digest.h), compressed with gzip and uuencoded in the body:
//
//   begin 600 matome.gz
//   M'XL(...
//   `
//   end
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "digest/digest_layout.h"

// The most that a compressed digest's text may inflate to: as large as the largest message
// the mail client takes, and no more than this many times the compressed bytes, which mail
// text never comes near; beyond either it is refused, so that a small message cannot make
// the module take all the memory of its host's process.
inline constexpr std::size_t kLargestInflatedDigest = std::size_t{512} << 20;
inline constexpr std::size_t kLargestInflationRatio = 200;

// The text of the gzip file uuencoded in `body`, with CR LF line ends; none when the body
// holds no whole uuencoded block (with `endLineMayBeLost`, one whose line "end" is lost is
// whole too), the block is no gzip file or inflates beyond the bounds above, or the text
// holds a NUL (the mail client's messages end at their first).
std::optional<std::string> InflatedDigestText(std::string_view body, bool endLineMayBeLost = false);

// The row of the layout table: each article of the inflated text stored byte for byte.
extern const DigestLayout kFmlGzipLayout;
