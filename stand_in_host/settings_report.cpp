/*
 * Prepares a copy of the plug-in that has chosen settings beside it, and prints the settings in
 * force. ModuleReadingSettings checks the settings first, then puts the module and the settings
 * text into a new private folder and returns the copy's path. The global privateFolder records
 * what was made, and its destructor removes it. Messages about faulty settings are converted to
 * UTF-8 on the way out.
 */
#include "stand_in_host/settings_report.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "plugin/settings_file.h"
#include "stand_in_host/file_io.h"
#include "stand_in_host/shift_jis.h"

namespace {

#ifdef _WIN32
constexpr char kModuleCopyName[] = "tessarune.dll";
#else
constexpr char kModuleCopyName[] = "tessarune.so";
#endif

// The folder made for the copies, and the files put into it, removed when the program ends
// (a module still loaded then, on Windows, keeps its copy and the folder).
struct PrivateFolder {
  std::string path;
  std::vector<std::string> files;
  ~PrivateFolder() {
    // The files go first, because a folder can be removed only when it is empty.
    for (const std::string& file : files) RemoveFile(file);
#ifdef _WIN32
    if (!path.empty()) RemoveDirectoryA(path.c_str());
#else
    if (!path.empty()) rmdir(path.c_str());
#endif
  }
};
// Being static, it is cleaned up after main returns or on exit(), but not when a signal kills the
// process.
PrivateFolder privateFolder;

// Makes a new folder (mode 0700) that no other program has made first; returns its path
// with a separator at the end, or empty.
std::string MakePrivateFolder() {
#ifdef _WIN32
  char temporary[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temporary, temporary);
  // A length above MAX_PATH is the buffer size that would have been needed; no path was written
  // then.
  if (length == 0 || length > MAX_PATH) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = std::string(temporary, length) + "tessarune-" +
                               std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(attempt);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
    // Only a name already taken, perhaps left by an earlier process with the same id, is worth
    // another number.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
#else
  const char* temporary = std::getenv("TMPDIR");
  std::string folder =
      std::string(temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp") +
      "/tessarune-XXXXXX";
  // mkdtemp writes the name it chose over the six X's in place, so folder holds the real path
  // afterwards.
  if (mkdtemp(folder.data()) == nullptr) return {};
  return folder + "/";
#endif
}

// Writes `bytes` into the new file `path` of the private folder.
std::string PutIntoPrivateFolder(const std::string& path, const std::string& bytes) {
  bool exists = false;
  SystemFile file = CreateNewFile(path, exists);
  if (!file.IsOpen()) return FileError(path);
  // Recorded before the write, so that a file left incomplete by a failed write is removed as
  // well.
  privateFolder.files.push_back(path);
  std::size_t written = 0;
  if (std::string error = WriteAtEnd(file, bytes, written); !error.empty()) {
    return path + ": " + error;
  }
  return file.Close() ? std::string() : FileError(path);
}

std::string FaultMessage(const SettingsInForce& in) {
  return "settings: " + ShiftJisToUtf8(DescribeFault(in));
}

}  // namespace

// Returns an empty path on failure, with the reason in error. moduleUnusable is set to true when
// the module cannot be read and is otherwise left untouched, so the caller must initialise it.
std::string ModuleReadingSettings(const std::string& module, const std::string& settingsFile,
                                  std::string& error, bool& moduleUnusable) {
  const SettingsInForce in = ReadSettings(settingsFile, WhenMissing::kFault);
  if (in.fault) {
    error = FaultMessage(in);
    return {};
  }
  std::ifstream moduleFile(module, std::ios::binary);
  const std::string moduleBytes{std::istreambuf_iterator<char>(moduleFile),
                                std::istreambuf_iterator<char>()};
  // The iterators take bytes straight from the stream's buffer and do not change its state, so
  // this test catches a file that could not be opened.
  if (!moduleFile.good() && !moduleFile.eof()) {
    error = "cannot load the plug-in: " + module + ": cannot be read";
    moduleUnusable = true;
    return {};
  }
  privateFolder.path = MakePrivateFolder();
  if (privateFolder.path.empty()) {
    error = "no private folder for the plug-in's settings: " + SystemError();
    return {};
  }
  const std::string copy = privateFolder.path + kModuleCopyName;
  error = PutIntoPrivateFolder(copy, moduleBytes);
  // Writes the text obtained by the read checked above; the settings file is not opened a second
  // time.
  if (error.empty()) error = PutIntoPrivateFolder(privateFolder.path + kSettingsFileName, in.text);
  return error.empty() ? copy : std::string();
}

std::string PrintSettingsInForce(const std::string& modulePath, const std::string& settingsFile) {
  // A file named by the caller has to exist; one merely located from the module's path may be
  // missing, and the defaults then apply.
  const SettingsInForce in =
      settingsFile.empty() ? ReadSettings(LocateSettingsFile(modulePath), WhenMissing::kDefaults)
                           : ReadSettings(settingsFile, WhenMissing::kFault);
  if (in.fault) return FaultMessage(in);
  std::printf("settings file: %s%s\n", in.path.c_str(),
              in.fileFound ? "" : " (not there: build defaults)");
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    std::string entries;
    // Each key holds a pointer to a member, which selects its list in in.settings. The same index
    // selects its flag in fromFile, so both must keep one order.
    for (const std::string& entry : in.settings.*kSettingsKeys[i].entries) {
      if (!entries.empty()) entries += ' ';
      entries += ShiftJisToUtf8(entry);
    }
    std::printf("%s: %s (%s)\n", std::string(kSettingsKeys[i].name).c_str(), entries.c_str(),
                in.fromFile[i] ? "settings file" : "build default");
  }
  return {};
}
