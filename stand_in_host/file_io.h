// Small file helpers of the stand-in host, with errors that name the file and the reason.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// "PATH: reason" for the last failed call.
std::string FileError(std::string_view path);

// Writes all of `bytes` and flushes them to the disk. Returns false (errno set) on failure.
bool WriteDurably(std::FILE* file, std::string_view bytes);

// Cuts an open file back to `size` bytes, to take back a write that failed half-way.
bool TruncateFile(std::FILE* file, long long size);

// Makes sure the file can grow to `size` bytes, as far as the system can promise it: within
// the process's file size limit, and with the disk space set aside where the file system
// can do that. False (errno set) when it cannot grow so far.
bool ReserveFileSpace(std::FILE* file, long long size);

// The size of an open file.
long long FileSize(std::FILE* file);

// Flushes a directory's entries to the disk where the system allows it.
bool SyncDirectory(const std::string& directory);
