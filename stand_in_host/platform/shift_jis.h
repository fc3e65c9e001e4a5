// The host's texts are Shift-JIS (code page 932); the terminal speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

// Converts Shift-JIS to UTF-8. A byte sequence that is not Shift-JIS comes out as U+FFFD.
std::string ShiftJisToUtf8(std::string_view text);
