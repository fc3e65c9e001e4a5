// The fixture of the end-to-end tests: runs the stand-in host program in a directory of
// its own, against the native build or the Windows build under Wine.
//
// The test program's arguments: --host=COMMAND starts the host users run
// ("path/tessarune", or "wine path/tessarune.exe"), --test-host=COMMAND its test variant,
// which obeys the test controls (TESSARUNE_TEST_* variables), --host-without-version=COMMAND
// the test variant lacking EDA_GetEdmaxVersion, --module=FILE the plug-in module it loads,
// and --source-dir=DIR is the checkout. Only for the native build: --preload-library=FILE
// supplies EDA_GetEdmaxVersion when preloaded, and --split-after-release-plugin=FILE is a
// plug-in that splits the host's text after releasing it. Only for the Windows build:
// --foreign-runtime-shim=FILE loads mingw's shared runtime DLL, then the plug-in, and
// starves the split command of memory (tests/windows/foreign_runtime_shim.cpp), and
// --file-holder=COMMAND holds a file open, sharing nothing (tests/windows/file_holder.cpp),
// and --unstripped-module=FILE is the plug-in linked without stripping.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tessarune/build_settings.h"

namespace fs = std::filesystem;

// The command line of the test program: the host to run and the checkout.
std::string Environment(const char* name);

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The message-box lines of a run's standard error, without the host's own notices (lines
// that begin with "tessarune: ").
inline std::string BoxLines(const std::string& err) {
  std::string boxes;
  for (std::size_t at = 0, end; at < err.size(); at = end + 1) {
    end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at + 1);
    if (!line.starts_with("tessarune: ")) boxes += line;
  }
  return boxes;
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Whether the host under test is the Windows build, run by Wine.
inline bool UnderWine() {
  return Environment("TESSARUNE_HOST").find("wine-session") != std::string::npos;
}

struct HostRun {
  int status;
  std::string out;
  std::string err;
};

using Variables = std::map<std::string, std::string>;

class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("tessarune-cli-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(directory_);
  }

  // Runs the host in the test's directory with `arguments`, environment variables (test
  // controls) in `variables`: `program`, or by default the host users run, or its test
  // variant when there are variables.
  HostRun Host(const std::string& arguments, const Variables& variables = {},
               std::string program = "", const std::string& input = "/dev/null") {
    if (program.empty()) {
      program = Environment(variables.empty() ? "TESSARUNE_HOST" : "TESSARUNE_TEST_HOST");
    }
    std::string command = "cd " + Quote(directory_.string()) + " && env";
    for (const auto& [name, value] : variables) command += " " + name + "=" + Quote(value);
    command += " " + program + " " + arguments + " <" + input + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(directory_ / "out.txt"),
            ReadFile(directory_ / "err.txt")};
  }

  fs::path Path(const std::string& name) const { return directory_ / name; }

  // The start of a shell command that runs a mail tool (mutt, nmh, formail, Python...) in
  // the test's directory as a fresh machine would: with a home of the test's own, holding
  // only an MH profile whose mail folder exists, so that no tool reads the user's settings
  // or folders, writes into them, or stops to ask whether to create them.
  std::string InToolHome() {
    const fs::path home = Path("home");
    fs::create_directories(home / "Mail");
    WriteFile(home / ".mh_profile", "Path: Mail\n");
    return "cd " + Quote(directory_.string()) + " && export HOME=" + Quote(home.string()) +
           " MH=" + Quote((home / ".mh_profile").string()) +
           " MAIL=" + Quote(Path("spool").string()) + " && ";
  }

  // The messages in a Maildir's new/, in the order they were stored.
  std::vector<std::string> StoredMessages(const std::string& maildir = "maildir") const {
    std::vector<fs::path> files;
    if (fs::exists(Path(maildir) / "new")) {
      for (const auto& entry : fs::directory_iterator(Path(maildir) / "new")) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> messages;
    for (const fs::path& file : files) messages.push_back(ReadFile(file));
    return messages;
  }

  std::vector<std::string> CallLog() const {
    std::vector<std::string> lines;
    std::ifstream log(Path("calls.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  // Copies a file of the checkout into the test's directory.
  std::string Bring(const std::string& relative, const std::string& name) {
    fs::copy_file(SourceFile(relative), Path(name), fs::copy_options::overwrite_existing);
    return name;
  }

  // The bundled example digest `example` (list-service-digest, mailing-list-digest),
  // addressed to the lists of this build's detection settings. The examples are real
  // digests of the lists the default build knows.
  static std::string ExampleText(const std::string& example) {
    std::string text = ReadFile(SourceFile("examples/" + example + ".eml"));
    const std::pair<std::string, std::string> readdressed[] = {
        {"@yahoogroups.com\r\n", "@" TESSARUNE_LIST_SERVICE_DOMAIN_B "\r\n"},
        {"\r\nTo: palmware-ml@ml.so-net.ne.jp\r\n",
         "\r\nTo: " TESSARUNE_MAILING_LIST_ADDRESS "\r\n"}};
    for (const auto& [from, to] : readdressed) {
      for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
      }
    }
    return text;
  }

  // Writes ExampleText(example) into the test's directory as `name`.
  std::string BringExample(const std::string& example, const std::string& name) {
    WriteFile(Path(name), ExampleText(example));
    return name;
  }

  static fs::path SourceFile(const std::string& relative) {
    return fs::path(Environment("TESSARUNE_SOURCE_DIR")) / relative;
  }

  static std::vector<std::string> Golden(const std::string& example) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(SourceFile("tests/golden/" + example))) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> messages;
    for (const fs::path& file : files) messages.push_back(ReadFile(file));
    return messages;
  }

  fs::path directory_;
};
