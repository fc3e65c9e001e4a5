// fml's plain digest ("matome okuri" in its "u" and "uf" forms): each whole article after a
// line that names the list's maintainer and the time the digest was made, the same address
// every time and the date as RFC 822 writes it; lines of the articles that begin with
// "From " are not quoted.
//
//   From elena-admin@example.org Mon, 21 Dec 2026 19:15:56 +0900
//   From: Anne <anne@example.org>
//   Subject: [elena:00123] one
//   X-ML-Name: elena
//   X-Mail-Count: 00123
//
//   hi
//   From elena-admin@example.org Mon, 21 Dec 2026 19:15:56 +0900
//   ...
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "digest/digest_layout.h"
#include "digest/layouts/text_digest.h"

// Whether `date` is a date and time as RFC 822 writes them: an optional day name and comma,
// day, month name, year of two or four digits, hours and minutes (and seconds), and a zone
// (+hhmm, -hhmm or letters), perhaps with a comment in parentheses after it. The asctime
// form of an mbox's From lines ("Mon Dec 21 19:15:56 2026") is not.
bool IsRfc822Date(std::string_view date);

// Finds the articles in a text that starts with a line "From ADDRESS DATE" of an RFC 822
// date. Every later line "From ADDRESS DATE" of the same address and of such a date, that a
// header with a From field follows, starts the next article; any other line, "From someone
// else ..." and an mbox's asctime From lines included, is the article's. Each article runs
// from the line after its From line to the next From line, as it stands. None when the text
// does not start so, or its first article has no header with a From field.
std::optional<TextDigestPosts> FindFmlMboxPosts(std::string_view text);

// Whether `text` begins as FindFmlMboxPosts() requires: a line "From ADDRESS DATE" of an
// RFC 822 date, then a header with a From field. Enough of a text to tell whether the whole
// would be fml's digest.
bool OpensAsFmlMboxText(std::string_view text);

// Whether the digest ends inside its last article: the articles before it all end with an
// empty line, as fml ends every article of its plain digest, and the last does not.
bool FmlDigestEndsInItsLastArticle(const std::vector<std::string_view>& articles);

// Stores an article of fml's plain digest: byte for byte, but for the header values fml
// decoded (ISO-2022-JP escapes, 8-bit bytes), which are written as encoded words.
void StoreFmlArticle(std::string_view article, const FoundPosts& found, MessageWriter& work);

// The row of the layout table: each article stored as StoreFmlArticle() stores it.
extern const DigestLayout kFmlMboxLayout;
