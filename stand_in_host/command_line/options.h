// The command and its options, as the user gives them.
#pragma once

#include <string>
#include <vector>

#include "stand_in_host/host_functions/plugin_loader.h"

inline constexpr char kDefaultFolder[] = "tessarune-maildir";

struct Options {
  std::string command;
  std::string folder = kDefaultFolder;
  bool folderGiven = false;
  std::string mbox;
  bool verbose = false;
  bool each = false;
  bool crlf = false;
  bool answerBoxes = false;
  std::string plugin = DefaultPluginPath();
  std::string settings;
  std::vector<std::string> files;
};

// Parses the command and its options, which may come in any order; returns an error text,
// empty on success.
std::string ParseOptions(int argc, char** argv, Options& options);

// Says what is wrong with the arguments, and where help is; returns the exit status.
int UsageError(const std::string& message);
