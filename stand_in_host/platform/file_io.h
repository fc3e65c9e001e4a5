// The file operations of the stand-in host's folder stores, one implementation for each
// system (file_io_posix.cpp, file_io_windows.cpp).
//
// Paths are passed on exactly as the user gave them: bytes on POSIX, ANSI (code page 932)
// text on Windows, where every call converts them the way the system's own ANSI functions
// do. No path is ever cut at a separator byte here: in code page 932 the byte of "\" is
// also the second byte of characters such as 表 and ソ.
//
// Functions that fail leave the reason to SystemError(), to be read before the next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The reason the last failed call gave, as text.
std::string SystemError();

// "PATH: reason" for the last failed call.
inline std::string FileError(std::string_view path) {
  return std::string(path) + ": " + SystemError();
}

// The reason given for a write that the system took only in part.
inline std::string ShortWriteReason(std::size_t written, std::size_t size) {
  return "short write, " + std::to_string(written) + " of " + std::to_string(size) +
         " bytes (disk full or file too large)";
}

// An open file, closed when it goes.
class SystemFile {
 public:
#ifdef _WIN32
  using Handle = void*;
  static constexpr Handle kNone = nullptr;
#else
  using Handle = int;
  static constexpr Handle kNone = -1;
#endif

  SystemFile() = default;
  explicit SystemFile(Handle handle) : handle_(handle) {}
  SystemFile(SystemFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  SystemFile& operator=(SystemFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = kNone;
    }
    return *this;
  }
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile() { Close(); }

  bool IsOpen() const { return handle_ != kNone; }
  Handle handle() const { return handle_; }
  // False when the system reports a failure (the file is closed all the same).
  bool Close();

 private:
  Handle handle_ = kNone;
};

// Opens an mbox file for reading and appending, creating it (mode 0600) when missing.
SystemFile OpenForAppending(const std::string& path);

// Creates a new file (mode 0600) for writing. Fails when the name exists in any form, a
// symbolic link included, which is never followed; `exists` tells that this was why.
SystemFile CreateNewFile(const std::string& path, bool& exists);

// Whether anything, a dangling symbolic link included, has the name `path`. False as well
// when that cannot be told (errors are left to the calls that follow).
bool NameExists(const std::string& path);

bool IsRegularFile(const SystemFile& file);

// Writes all of `bytes` at the end of the file, in as few calls as the system allows: a file
// opened for appending, a new one, or (on Windows, where the write goes where the file's
// last read, write or cut left off) one whose last byte was read last, while a lock keeps
// every other program's writes out. Fails on an error and on a short write, where the system took
// fewer bytes than offered (a full disk, a file size limit): returns the reason, empty when
// everything went in. `written` says how many bytes the system took.
std::string WriteAtEnd(SystemFile& file, std::string_view bytes, std::size_t& written);

// Writes `pieces` one after the other at the end of the file, as WriteAtEnd writes one: in
// one call where the system can gather them, else joined first.
std::string WritePiecesAtEnd(SystemFile& file, std::span<const std::string_view> pieces,
                             std::size_t& written);

// The file's size, or -1.
long long FileSize(const SystemFile& file);

// Reads the byte at `offset`.
bool ReadByteAt(const SystemFile& file, long long offset, char& byte);

// Cuts the file back to `size` bytes.
bool CutFileBack(SystemFile& file, long long size);

// Flushes the file's bytes and what is needed to read them back to the disk.
bool SyncFile(SystemFile& file);

// Flushes the bytes of the closed file `path` to the disk, as SyncFile does for an open one.
// A symbolic link of that name is not followed.
bool SyncClosedFile(const std::string& path);

// Flushes everything written to the file system that holds `path`, in one call, and tells
// whether that reached the disk. False as well where the system has no such call: then
// each file must be flushed on its own.
bool SyncFileSystemOf(const std::string& path);

// Creates a directory (mode 0700) and whichever of its parents are missing, and makes the
// new entries durable. A directory that exists is fine; anything else of that name is not.
bool MakeDirectories(const std::string& path);

// Flushes a directory's entries to the disk where the system needs that.
bool SyncDirectory(const std::string& path);

// Makes the name of a file just created durable: flushes the directory that holds it,
// where the system needs that.
bool SyncNameOf(const std::string& path);

// Gives the file `from` the name `to` (in the same file system), never replacing a file
// that has that name; `exists` tells that this was why it failed.
bool MoveWithoutReplacing(const std::string& from, const std::string& to, bool& exists);

bool RemoveFile(const std::string& path);

// Opens the file `path` to be read through the C library, as fopen(path, "rb") does, and
// null on failure. A FIFO that no program writes yet is not waited for here, in a call no
// signal ends: its first read waits for the writer, and a stop signal ends that wait.
std::FILE* OpenToRead(const std::string& path);

// The file that the symbolic link `path` leads to, through each link of a chain, as mutt
// and procmail find an mbox's file before they lock it; `path` itself when it is no link.
// A link that leads nowhere gives the name it holds: that file is the one to create.
std::string FollowLinks(const std::string& path);

// A new folder that only this user can reach (mode 0700), for files the program loads
// itself: no other user may put anything of theirs in its place, whatever the folder it is
// made in allows.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder() { Remove(); }

  // Makes the folder: in the user's runtime folder (XDG_RUNTIME_DIR) where that is one
  // only the user can reach, else in the folder for temporary files. Returns an error text
  // that names the cause, empty on success.
  std::string Make();
  // What the folder's files are named by, with a separator at the end. On Linux that is
  // the path through the folder's open descriptor (/proc/self/fd/N/): whoever renames the
  // folder and puts another in its place meanwhile changes nothing that is read from it.
  const std::string& path() const { return path_; }
  // Removes the folder, once its files are removed.
  void Remove();

 private:
  std::string path_;
  std::string made_;  // the name it was made under
#ifndef _WIN32
  int descriptor_ = -1;
#endif
};

// What makes a file the same file under another name.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t number;
  bool operator==(const FileIdentity&) const = default;
};
// Empty when there is no such file. "-" is the file of that name, as any other.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The identity of the file standard input reads, empty when it has none.
std::optional<FileIdentity> StandardInputIdentity();
