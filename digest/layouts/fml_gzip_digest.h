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

// Mail text never compresses to less than this many times fewer bytes: a stream that
// inflates beyond it is no digest.
inline constexpr std::size_t kLargestInflationRatio = 200;

// The text of the gzip file uuencoded in `body`, with CR LF line ends; none when the body
// holds no whole uuencoded block (with `endLineMayBeLost`, one whose line "end" is lost is
// whole too), the block is no gzip file or inflates beyond the ratio above, or the text
// holds a NUL (the mail client's messages end at their first). A text that would pass the
// split's memory budget (memory_budget.h) is never held whole: when it begins as fml's
// plain digest does, DigestTooLarge is thrown; otherwise it is none.
std::optional<std::string> InflatedDigestText(std::string_view body, bool endLineMayBeLost = false);

// The row of the layout table: each article of the inflated text stored byte for byte.
extern const DigestLayout kFmlGzipLayout;
