// The digest layouts this module splits, in the order in which they are tried: the first
// that recognises a header is the digest's layout. A new layout is a file of its own that
// defines its row, and that row added here.
#pragma once

#include <array>

#include "digest/digest_layout.h"
#include "digest/layouts/fml_gzip_digest.h"
#include "digest/layouts/fml_mbox_digest.h"
#include "digest/layouts/mime_digest.h"
#include "digest/layouts/rfc1153_digest.h"
#include "digest/layouts/rfc934_digest.h"
#include "digest/list_service_digest.h"
#include "digest/mailing_list_digest.h"
#include "digest/yahoo_groups_digest.h"

// A list-service digest is one even when its header also carries the mailing-list address;
// Yahoo Groups' later digests go to the same addresses, and are taken only where the body
// holds no post of the earlier layout.
// The layouts told by their body's structure come after the ones told by their header, so
// that those keep every digest they had: a MIME digest's Content-Type first, then the RFC
// 1153 digest's trailer, then RFC 934's boundaries, which a digest of the others also has.
// fml's plain and compressed digests go before the RFC 1153 and RFC 934 rows: their first
// line (or their uuencoded block) is no digest's of those, whereas an article of theirs may
// well quote a rule or a forward.
inline constexpr auto kDigestLayouts = std::to_array<const DigestLayout*>({
    &kYahooGroupsLayout,
    &kListServiceLayout,
    &kMailingListLayout,
    &kMimeDigestLayout,
    &kFmlMboxLayout,
    &kFmlGzipLayout,
    &kRfc1153Layout,
    &kRfc934Layout,
});
