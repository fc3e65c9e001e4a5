// What the list managers write in the header of their digests, that no ordinary message
// carries: the Subject each gives a digest (in the list's language), and the addresses the
// digests come from.
//
//   Mailman        "L Digest, Vol N, Issue M" and its translations (mailman_catalogue.h),
//                  from L-request
//   ezmlm-idx      "L Digest DATE Issue N", from L-request or L-help
//   Sympa          "L Digest DATE", Japanese "L - DATEのまとめ読み", from L-request
//   fml            "Digest Articles A-B (K/N) (L ML)", from L-admin
//   nmh            "L Digest VN #M", from L-Request; its forwards "SUBJECT (fwd)"
//   Majordomo      "L VN #M", "[L] DESCRIPTION VN #M", from L-request or L-owner
//   Ecartis        "L Digest VN #M", from L-request
//   SmartList      "L Digest VN #M", from L-request
//   mlmmj          "Digest of L issue N (A-B)", the field's name written twice, from L+help
#pragma once

#include <string_view>

// Whether `subject` (its encoded words decoded into their charset's bytes) is the Subject
// a list manager gives its digests.
bool IsDigestSubject(std::string_view subject);

// Whether `localPart`, the part of the sender's address before its "@", is an address a
// list manager sends its digests from: the list's request, owner, admin or help address.
bool IsDigestSenderLocalPart(std::string_view localPart);

// Whether `line` (without its line end) heads a digest's table of contents: Mailman's
// "Today's Topics:" in any of its languages (mailman_catalogue.h), Sympa's "Table of
// contents:" (Japanese 目次:), ezmlm-idx's and mlmmj's "Topics (messages A through B)",
// Majordomo 2's "Messages in this Issue:", Majordomo 1's and Ecartis' "In This Issue:".
// fml writes Mailman's English heading.
bool IsContentsHeading(std::string_view line);
