/*
 * Turns the argument vector into an Options record in one pass from left to right. The first plain
 * argument becomes the command and later ones the files of split, while options fill their fields
 * wherever they stand. Rules that depend on the whole line, such as which command an option
 * belongs to, are checked after the loop. Errors go back as text; only UsageError prints, and it
 * supplies the exit status.
 */
#include "stand_in_host/command_line/options.h"

#include <cstddef>
#include <cstdio>
#include <optional>

#include "stand_in_host/command_line/exit_status.h"

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tessarune: %s\nTry 'tessarune --help'.\n", message.c_str());
  return kUsageOrIoError;
}

std::string ParseOptions(int argc, char** argv, Options& options) {
  bool onlyFiles = false;
  bool splitOptionGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" is a plain argument, as is whatever follows "--": "split -- -v" names a file
    // "-v".
    if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
      if (options.command.empty()) {
        options.command = argument;
        if (argument != "split" && argument != "info") return "unknown command: " + argument;
      } else if (options.command == "split") {
        options.files.push_back(argument);
      } else {
        return "unexpected argument: " + argument;
      }
      continue;
    }
    if (argument == "--") {
      onlyFiles = true;
      continue;
    }
    // "--name=value" is "--name value".
    std::optional<std::string> attached;
    // The first "=" divides, so "--folder=a=b" gives the value "a=b". With a single dash nothing
    // is split off, and "-v=1" is unknown as a whole.
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string::npos) {
      attached = argument.substr(equals + 1);
      argument.resize(equals);
    }
    // Taking the next argument moves `i` on, so the loop does not see it again as an option or
    // file. An empty value is refused in both spellings.
    auto value = [&](std::string& into) {
      if (attached) {
        into = *attached;
      } else if (i + 1 < argc) {
        into = argv[++i];
      } else {
        return false;
      }
      return !into.empty();
    };
    if (argument == "--plugin") {
      if (!value(options.plugin)) return "--plugin needs a module file";
    } else if (argument == "--settings") {
      if (!value(options.settings)) return "--settings needs a file";
    } else if (argument == "--folder") {
      if (!value(options.folder)) return "--folder needs a directory";
      options.folderGiven = splitOptionGiven = true;
    } else if (argument == "--mbox") {
      if (!value(options.mbox)) return "--mbox needs a file";
      splitOptionGiven = true;
    } else if (attached) {
      // Options from here on take no value. argv[i] is quoted because `argument` has already lost
      // its "=value" part.
      return "unknown option: " + std::string(argv[i]);
    } else if (argument == "--answer-boxes") {
      options.answerBoxes = true;
    } else if (argument == "-v") {
      options.verbose = splitOptionGiven = true;
    } else if (argument == "--each") {
      options.each = splitOptionGiven = true;
    } else if (argument == "--crlf") {
      options.crlf = splitOptionGiven = true;
    } else {
      return "unknown option: " + argument;
    }
  }
  if (options.command.empty()) return "no command given";
  if (options.command != "split" && splitOptionGiven) {
    return "--folder, --mbox, --crlf, -v and --each are for split";
  }
  if (options.folderGiven && !options.mbox.empty()) return "--folder and --mbox exclude each other";
  if (options.command == "split" && options.files.empty()) {
    return "no message given; use - for standard input";
  }
  return {};
}
