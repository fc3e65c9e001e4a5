// Windows only: a path of the host, ANSI (code page 932) text, as the wide functions take it.
#pragma once

#include <string>

// Converts `path` from the ANSI code page exactly as the system's own ANSI functions do.
std::wstring Wide(const std::string& path);
