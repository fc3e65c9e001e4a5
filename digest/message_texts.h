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

// A working buffer or a message copy could not be allocated.
inline constexpr char kMallocFailedText[] = "malloc NG";
