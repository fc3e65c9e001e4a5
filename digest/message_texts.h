// Texts the splitter shows the user (the plug-in's shell uses the titles and the allocation
// failure too). The host's interface is Shift-JIS (code page 932), so each Japanese text is
// written as its Shift-JIS bytes, with the Japanese beside it.
#pragma once

// Box titles.
inline constexpr char kResultTitle[] = "result";
inline constexpr char kErrorTitle[] = "error";

// ばらし対象ではなさそうです ("this does not look like something to split")
inline constexpr char kNotADigestText[] =
    "\x82\xce\x82\xe7\x82\xb5\x91\xce\x8f\xdb\x82\xc5\x82\xcd\x82\xc8\x82\xb3\x82\xbb\x82\xa4"
    "\x82\xc5\x82\xb7";

// %d 個のメッセージにばらしました ("split into %d messages")
inline constexpr char kSplitCountFormat[] =
    "%d \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xc9\x82\xce\x82\xe7\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd";

// %d 個のメッセージにばらしました。ダイジェストには %d 通とあります ("split into %d
// messages; the digest says it holds %d"): the split made another number of messages
// than the digest states. The messages made are stored all the same.
inline constexpr char kCountMismatchFormat[] =
    "%d \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xc9\x82\xce\x82\xe7\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82\xc9"
    "\x82\xcd %d \x92\xca\x82\xc6\x82\xa0\x82\xe8\x82\xdc\x82\xb7";

// %d 個のメッセージにばらしました。 ("split into %d messages."): the first line of a box that says
// what is wrong with the digest besides, one line for each thing.
inline constexpr char kSplitCountSentenceFormat[] =
    "%d \x8c\xc2\x82\xcc\x83\x81\x83\x62\x83Z\x81[\x83W\x82\xc9\x82\xce\x82\xe7\x82\xb5\x82"
    "\xdc\x82\xb5\x82\xbd\x81\x42";

// ダイジェストの終わりがありません。最後のメッセージは途中で切れているかもしれません ("the digest
// has no end; the last message may be cut short"): the digest's closing line or boundary is
// missing. Every message found is stored, the last as far as the digest goes.
inline constexpr char kEndMissingText[] =
    "\x83_\x83\x43\x83W\x83\x46\x83X\x83g\x82\xcc\x8fI\x82\xed\x82\xe8\x82\xaa\x82\xa0\x82"
    "\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42\x8d\xc5\x8c\xe3\x82\xcc\x83\x81\x83\x62\x83Z\x81["
    "\x83W\x82\xcd\x93r\x92\x86\x82\xc5\x90\xd8\x82\xea\x82\xc4\x82\xa2\x82\xe9\x82\xa9\x82"
    "\xe0\x82\xb5\x82\xea\x82\xdc\x82\xb9\x82\xf1";

// 最後のメッセージは途中で切れています ("the last message is cut short"): the digest ends inside
// its last message.
inline constexpr char kLastPostCutText[] =
    "\x8d\xc5\x8c\xe3\x82\xcc\x83\x81\x83\x62\x83Z\x81[\x83W\x82\xcd\x93r\x92\x86\x82\xc5\x90"
    "\xd8\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";

// 目次の %d 番のメッセージが見つかりません: ("the message of entry %d of the table of
// contents is not found:"), followed by one space and the entry's text: the digest lists a
// post that is not in it.
inline constexpr char kEntryMissingFormat[] =
    "\x96\xda\x8e\x9f\x82\xcc %d \x94\xd4\x82\xcc\x83\x81\x83\x62\x83Z\x81[\x83W\x82\xaa\x8c"
    "\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1:";

// %d 番目のメッセージは目次にありません ("message %d is not in the table of contents"): the digest
// holds a post it does not list.
inline constexpr char kPostUnlistedFormat[] =
    "%d \x94\xd4\x96\xda\x82\xcc\x83\x81\x83\x62\x83Z\x81[\x83W\x82\xcd\x96\xda\x8e\x9f\x82"
    "\xc9\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

// %d 番目のメッセージは %d 番目と同じです ("message %d is the same as message %d"): the digest
// holds a post twice; both are stored.
inline constexpr char kPostTwiceFormat[] =
    "%d \x94\xd4\x96\xda\x82\xcc\x83\x81\x83\x62\x83Z\x81[\x83W\x82\xcd %d \x94\xd4\x96\xda"
    "\x82\xc6\x93\xaf\x82\xb6\x82\xc5\x82\xb7";

// ほかに %d 件あります ("%d more"): the last line of a box whose digest has more things wrong
// than the box lists one by one.
inline constexpr char kMoreProblemsFormat[] =
    "\x82\xd9\x82\xa9\x82\xc9 %d \x8c\x8f\x82\xa0\x82\xe8\x82\xdc\x82\xb7";

// ダイジェストが壊れていて、ばらせません ("the digest is damaged and cannot be split"): a digest by
// its Subject whose body no layout can read (its compressed or uuencoded text broken, its
// separators lost). Nothing is stored.
inline constexpr char kDamagedDigestText[] =
    "\x83_\x83\x43\x83W\x83\x46\x83X\x83g\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xc4\x81"
    "\x41\x82\xce\x82\xe7\x82\xb9\x82\xdc\x82\xb9\x82\xf1";

// ダイジェストのようですが、メッセージが見つかりませんでした ("this looks like a digest, but
// no message was found in it"): a digest whose layout an address of the settings names
// (list-service, mailing-list), in whose body that layout found no post. Nothing is stored;
// it is no success of none.
inline constexpr char kNoPostsFoundText[] =
    "\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7\x82"
    "\xaa"
    "\x81\x41\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82"
    "\xdc"
    "\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";

// 複数のメールに分けて送られたダイジェストの一部なので、ばらせません ("this is one part of
// a digest sent in several mails, so it cannot be split")
inline constexpr char kDigestPartText[] =
    "\x95\xa1\x90\x94\x82\xcc\x83\x81\x81\x5b\x83\x8b\x82\xc9\x95\xaa\x82\xaf\x82\xc4\x91\x97"
    "\x82\xe7\x82\xea\x82\xbd\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82\xcc\x88\xea"
    "\x95\x94\x82\xc8\x82\xcc\x82\xc5\x81\x41\x82\xce\x82\xe7\x82\xb9\x82\xdc\x82\xb9\x82\xf1";

// 圧縮されたダイジェストは展開すると大きすぎるので、ばらせません ("the compressed digest is
// too large once inflated, so it cannot be split"): nothing is stored.
inline constexpr char kDigestTooLargeText[] =
    "\x88\xb3\x8f\x6b\x82\xb3\x82\xea\x82\xbd\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82"
    "\xcd"
    "\x93\x57\x8a\x4a\x82\xb7\x82\xe9\x82\xc6\x91\xe5\x82\xab\x82\xb7\x82\xac\x82\xe9\x82\xcc\x82"
    "\xc5"
    "\x81\x41\x82\xce\x82\xe7\x82\xb9\x82\xdc\x82\xb9\x82\xf1";

// A working buffer or a message copy could not be allocated.
inline constexpr char kMallocFailedText[] = "malloc NG";
