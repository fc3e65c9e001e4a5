#include "stand_in_host/host_functions/settings_report.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugin/settings_summary.h"
#include "stand_in_host/platform/file_io.h"
#include "stand_in_host/platform/shift_jis.h"

namespace {

#ifdef _WIN32
constexpr char kModuleCopyName[] = "tessarune.dll";
#else
constexpr char kModuleCopyName[] = "tessarune.so";
#endif

// The folder made for the copies, and the files put into it, removed when the program ends
// (a module still loaded then, on Windows, keeps its copy and the folder).
struct ModuleCopyFolder {
  PrivateFolder folder;
  std::vector<std::string> files;
  ~ModuleCopyFolder() {
    for (const std::string& file : files) RemoveFile(file);
    folder.Remove();
  }
};
ModuleCopyFolder copyFolder;

// Writes `bytes` into the new file `path` of the private folder.
std::string PutIntoPrivateFolder(const std::string& path, const std::string& bytes) {
  bool exists = false;
  SystemFile file = CreateNewFile(path, exists);
  if (!file.IsOpen()) return FileError(path);
  copyFolder.files.push_back(path);
  std::size_t written = 0;
  if (std::string error = WriteAtEnd(file, bytes, written); !error.empty()) {
    return path + ": " + error;
  }
  return file.Close() ? std::string() : FileError(path);
}

std::string FaultMessage(const SettingsSummary& summary) {
  return "settings: " + ShiftJisToUtf8(summary.fault);
}

}  // namespace

std::string ModuleReadingSettings(const std::string& module, const std::string& settingsFile,
                                  std::string& error, bool& moduleUnusable) {
  const SettingsSummary summary = SummariseSettings(module, settingsFile);
  if (!summary.fault.empty()) {
    error = FaultMessage(summary);
    return {};
  }
  std::ifstream moduleFile(module, std::ios::binary);
  const std::string moduleBytes{std::istreambuf_iterator<char>(moduleFile),
                                std::istreambuf_iterator<char>()};
  if (!moduleFile.good() && !moduleFile.eof()) {
    error = "cannot load the plug-in: " + module + ": cannot be read";
    moduleUnusable = true;
    return {};
  }
  if (const std::string reason = copyFolder.folder.Make(); !reason.empty()) {
    error = "no private folder for the plug-in's settings: " + reason;
    return {};
  }
  const std::string copy = copyFolder.folder.path() + kModuleCopyName;
  error = PutIntoPrivateFolder(copy, moduleBytes);
  if (error.empty()) {
    error = PutIntoPrivateFolder(copyFolder.folder.path() + std::string(SettingsFileName()),
                                 summary.text);
  }
  return error.empty() ? copy : std::string();
}

std::string PrintSettingsInForce(const std::string& modulePath, const std::string& settingsFile) {
  const SettingsSummary summary = SummariseSettings(modulePath, settingsFile);
  if (!summary.fault.empty()) return FaultMessage(summary);
  std::printf("settings file: %s%s\n", summary.path.c_str(),
              summary.fileFound ? "" : " (not there: build defaults)");
  for (const SummarisedKey& key : summary.keys) {
    std::string entries;
    for (const std::string& entry : key.entries) {
      if (!entries.empty()) entries += ' ';
      entries += ShiftJisToUtf8(entry);
    }
    std::printf("%s: %s (%s)\n", key.name.c_str(), entries.c_str(),
                key.fromFile ? "settings file" : "build default");
  }
  return {};
}
