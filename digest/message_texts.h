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

// 複数のメールに分けて送られたダイジェストの一部なので、ばらせません ("this is one part of
// a digest sent in several mails, so it cannot be split")
inline constexpr char kDigestPartText[] =
    "\x95\xa1\x90\x94\x82\xcc\x83\x81\x81\x5b\x83\x8b\x82\xc9\x95\xaa\x82\xaf\x82\xc4\x91\x97"
    "\x82\xe7\x82\xea\x82\xbd\x83\x5f\x83\x43\x83\x57\x83\x46\x83\x58\x83\x67\x82\xcc\x88\xea"
    "\x95\x94\x82\xc8\x82\xcc\x82\xc5\x81\x41\x82\xce\x82\xe7\x82\xb9\x82\xdc\x82\xb9\x82\xf1";

// A working buffer or a message copy could not be allocated.
inline constexpr char kMallocFailedText[] = "malloc NG";
