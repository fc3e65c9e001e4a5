// The digest layouts this module splits, in the order in which they are tried: the first
// that recognises a header is the digest's layout. A new layout is a file of its own that
// defines its row, and that row added here.
#pragma once

#include <array>

#include "digest/digest_layout.h"
#include "digest/list_service_digest.h"
#include "digest/mailing_list_digest.h"

// A list-service digest is one even when its header also carries the mailing-list address.
inline constexpr auto kDigestLayouts = std::to_array<const DigestLayout*>({
    &kListServiceLayout,
    &kMailingListLayout,
});
