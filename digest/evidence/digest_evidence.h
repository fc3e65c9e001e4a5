// What in a message says that it is a digest. A message whose layout no address of the
// settings names is split only where it says so: in its header, where the list manager
// that sent it marks it (its digest Subject, the address it sends digests from, the list's
// own fields on the list's own mail, a multipart/digest), or in its table of contents,
// where the digest lists the posts that are found in it (digest_contents.h). An ordinary
// message that merely looks like a digest (a rule of hyphens over lines led by "From:", a
// pasted separator) says neither, and stays whole.
#pragma once

#include <string>
#include <string_view>

// Whether the header (its field lines) says that the message is a digest: its Subject is
// a list manager's digest Subject, in any of the languages it speaks (its encoded words
// read); its From or Sender address is a list's request, owner, admin or help address; it
// is the list's own mail (its From address is the one List-Post names); or its type is
// multipart/digest.
bool HeaderSaysDigest(std::string_view header);

// Whether the header's Subject is a list manager's digest Subject: a message so named that
// no layout can read is a damaged digest, not an ordinary message.
bool SubjectNamesDigest(std::string_view header);

// The text of a header value with its encoded words (RFC 2047) decoded into the bytes of
// their charsets, the white space between two of them dropped, and an ISO-2022-JP text cut
// between two encoded words joined again; the rest as it stands.
std::string DecodedHeaderText(std::string_view value);
