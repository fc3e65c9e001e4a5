// The later digest of the Yahoo Groups list service (2014 until the service closed in
// 2020), sent to the same addresses as its earlier one (list_service_digest.h) but laid out
// otherwise:
//
//   There are 3 messages in this issue.
//
//   Topics in this digest:
//
//   1a. Re: Graffiti practice
//       From: Yamada Taro
//   ...
//   Messages
//   ________________________________________________________________________
//   1a. Re: Graffiti practice
//       Posted by: "Yamada Taro" yamada@example.jp yamadataro
//       Date: Sun Jan 4, 2015 10:08 pm ((PST))
//
//   body
//
//   ________________________________________________________________________
//   1b. Re: Graffiti practice
//   ...
//   ________________________________________________________________________
//   ________________________________________________________________________
//   2. Sync conduit for Linux
//   ...
//
// One line of underscores before each post, two where a topic ends. The posts are numbered
// by topic, and within a topic by letter ("1a.", "1b.") or by number ("2.1.", "2.2."); a
// topic of one post by its number alone ("3.").
#pragma once

#include <string_view>
#include <vector>

#include "digest/digest_layout.h"
#include "digest/mail/message_writer.h"

// The posts of such a digest's body, in order, each from its number line on. A post starts
// after a line of underscores, at the number line of the post that comes next (the first
// numbered 1, 1a or 1.1) followed by a "Posted by:" line; every other line is the post's
// it stands in. Each post ends at the line of underscores in front of the next; the last at
// the last line of underscores after it, or at the end of the body. Empty when none starts.
std::vector<std::string_view> FindYahooGroupsPosts(std::string_view body);

// Writes one of those posts as a message: each line of its header unindented, "Posted by:"
// written as a From field ("Name" <address>) and its Date as RFC 5322 writes dates, where
// the digest's can be read so; then the Subject of its number line behind `subjectPrefix`,
// the empty line and its body.
void WriteYahooGroupsPost(std::string_view post, std::string_view subjectPrefix,
                          MessageWriter& work);

// The row of the layout table: a digest whose header names a list-service domain as the
// earlier layout's does, whose body holds no post of that layout but posts of this one.
// Its messages' Subjects get the digest's list tag.
extern const DigestLayout kYahooGroupsLayout;
