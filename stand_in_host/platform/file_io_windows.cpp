// Every path is converted from the ANSI code page exactly as the system's own ANSI functions
// convert it, and then used with the wide functions; directories are found in the wide
// text, where a separator is never part of another character.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "stand_in_host/platform/file_io.h"
#include "stand_in_host/platform/wide_path_windows.h"

namespace {

// WriteFile takes its length as a 32-bit DWORD, so longer texts go in pieces: 2.5 GiB takes three
// calls, of 1, 1 and 0.5 GiB.
constexpr DWORD kLargestWrite = DWORD{1} << 30;

SystemFile FromHandle(HANDLE handle) {
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; unmapped, a failed open would
  // pass IsOpen().
  return SystemFile(handle == INVALID_HANDLE_VALUE ? SystemFile::kNone : handle);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\server", which names no directory of its own.
bool IsServerOnly(const std::wstring& prefix) {
  // "\\server" matches, while "\\server\share" has a further separator and is handled as a
  // directory.
  return prefix.size() > 2 && IsSeparator(prefix[0]) && IsSeparator(prefix[1]) &&
         std::none_of(prefix.begin() + 2, prefix.end(), IsSeparator);
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirectory(const std::wstring& path) {
  // Looking first matters for names such as a drive's root, where CreateDirectoryW can fail with
  // an error other than ERROR_ALREADY_EXISTS.
  if (IsDirectory(path) || CreateDirectoryW(path.c_str(), nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) SetLastError(ERROR_DIRECTORY);
  return false;
}

// Returns the system's text for `code`, or an empty string when it has none in `language`. In that
// case `text` stays null and `length` 0, and LocalFree accepts null.
std::string ErrorText(DWORD code, DWORD language) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", length);
  LocalFree(text);
  // System messages end in a full stop and a line break, which would split the line when
  // SystemError() appends the error number.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information) == 0) return std::nullopt;
  // The file index comes in two 32-bit halves; widening the high one before the shift keeps its
  // bits.
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

std::wstring Wide(const std::string& path) {
  // The first call only measures. As the length is passed explicitly, no terminating null is
  // counted, and an empty path gives size 0 and an empty result.
  const int size =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
  return wide;
}

std::string SystemError() {
  // Read before anything else, since the FormatMessageA calls below can replace the last error.
  const DWORD code = GetLastError();
  std::string text = ErrorText(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  // A system without the English messages gives its text in the default language; the number is
  // added either way.
  if (text.empty()) text = ErrorText(code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
  return (text.empty() ? "error" : text) + " (Windows error " + std::to_string(code) + ")";
}

bool SystemFile::Close() {
  if (handle_ == kNone) return true;
  HANDLE handle = handle_;
  // Cleared first, so that a later Close() or the destructor does not close a handle value the
  // system may have reused.
  handle_ = kNone;
  return CloseHandle(handle) != 0;
}

SystemFile OpenForAppending(const std::string& path) {
  // The handle has no append mode of its own: WriteAtEnd moves to the end before it writes. Other
  // programs may read and write the file meanwhile, but not delete it, as FILE_SHARE_DELETE is not
  // given.
  return FromHandle(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

SystemFile CreateNewFile(const std::string& path, bool& exists) {
  SystemFile file = FromHandle(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD error = GetLastError();
  exists = !file.IsOpen() && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  return file;
}

bool NameExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsRegularFile(const SystemFile& file) {
  BY_HANDLE_FILE_INFORMATION information;
  // The type check turns away pipes and consoles, the attribute check directories.
  return GetFileType(file.handle()) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file.handle(), &information) &&
         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file pointer is not moved to the end before each write: asking where the end is costs
// the system (under Wine a query of the file's status and of its attributes, and a seek)
// three calls for each message.
std::string WriteAtEnd(SystemFile& file, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, kLargestWrite));
    DWORD got = 0;
    if (!WriteFile(file.handle(), bytes.data() + written, chunk, &got, nullptr)) {
      return SystemError();
    }
    written += got;
    if (got < chunk) return ShortWriteReason(written, bytes.size());
  }
  return {};
}

// Windows gathers writes only for files without the system's cache: the pieces are joined
// in one buffer, kept from call to call, and written in one piece.
std::string WritePiecesAtEnd(SystemFile& file, std::span<const std::string_view> pieces,
                             std::size_t& written) {
  if (pieces.size() == 1) return WriteAtEnd(file, pieces[0], written);
  thread_local std::string joined;
  joined.clear();
  for (std::string_view piece : pieces) joined += piece;
  return WriteAtEnd(file, joined, written);
}

long long FileSize(const SystemFile& file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(file.handle(), &size) ? size.QuadPart : -1;
}

bool ReadByteAt(const SystemFile& file, long long offset, char& byte) {
  OVERLAPPED at = {};
  // The offset is handed over in two 32-bit halves: 5 GiB (0x140000000) gives Offset 0x40000000
  // and OffsetHigh 1. On a handle opened for synchronous use, as here, ReadFile still waits for
  // the byte.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  return ReadFile(file.handle(), &byte, 1, &got, &at) && got == 1;
}

bool CutFileBack(SystemFile& file, long long size) {
  LARGE_INTEGER end;
  end.QuadPart = size;
  // SetEndOfFile cuts at the file pointer, so the pointer has to be moved first.
  return SetFilePointerEx(file.handle(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.handle());
}

bool SyncFile(SystemFile& file) { return FlushFileBuffers(file.handle()) != 0; }

bool SyncClosedFile(const std::string& path) {
  // FlushFileBuffers needs a handle with write access, even though nothing is written here.
  SystemFile file = FromHandle(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsOpen() && SyncFile(file);
}

bool SyncFileSystemOf(const std::string&) { return false; }

bool MakeDirectories(const std::string& path) {
  const std::wstring wide = Wide(path);
  // `end` is one past the last character of each prefix. For "C:\a\\b" the prefixes are "C:",
  // "C:\a" and "C:\a\\b"; the empty name between the doubled separators is skipped, as is one
  // after a trailing separator. Parents come first because CreateDirectoryW makes only the last
  // level.
  for (std::size_t end = 1; end <= wide.size(); ++end) {
    const bool endsName = end == wide.size() || IsSeparator(wide[end]);
    if (!endsName || IsSeparator(wide[end - 1])) continue;
    const std::wstring prefix = wide.substr(0, end);
    if (!IsServerOnly(prefix) && !MakeDirectory(prefix)) return false;
  }
  return true;
}

// The file system keeps its own directory entries safe (NTFS journals them).
bool SyncDirectory(const std::string&) { return true; }
bool SyncNameOf(const std::string&) { return true; }

bool MoveWithoutReplacing(const std::string& from, const std::string& to, bool& exists) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the new name exists.
  const bool moved = MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  // Only meaningful when the move failed, hence the `!moved` below. A move to another volume fails
  // as well, since MOVEFILE_COPY_ALLOWED is not given.
  const DWORD error = GetLastError();
  exists = !moved && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
  return moved;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // Access 0 asks only for the file's attributes, so files that others have open can be identified
  // too; FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened.
  HANDLE handle =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> StandardInputIdentity() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Null means that the process has no standard input, INVALID_HANDLE_VALUE that the call failed.
  if (input == INVALID_HANDLE_VALUE || input == nullptr) return std::nullopt;
  return IdentityOfHandle(input);
}

std::FILE* OpenToRead(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

// The mail tools of Windows know no links to an mbox: the file is the one named.
std::string FollowLinks(const std::string& path) { return path; }

std::string PrivateFolder::Make() {
  char temporary[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temporary, temporary);
  if (length == 0 || length > MAX_PATH) return "no folder for temporary files: " + SystemError();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = std::string(temporary, length) + "tessarune-" +
                               std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(attempt);
    if (CreateDirectoryA(folder.c_str(), nullptr)) {
      made_ = folder;
      path_ = folder + "\\";
      return {};
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return FileError(folder);
  }
  return std::string(temporary, length) + ": no free name for a folder after 100 tries";
}

void PrivateFolder::Remove() {
  if (made_.empty()) return;
  RemoveDirectoryA(made_.c_str());
  made_.clear();
  path_.clear();
}
