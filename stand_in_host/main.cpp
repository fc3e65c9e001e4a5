// tessarune: a stand-in for the mail client, to run the plug-in without it.
//
// It loads the plug-in module exactly as the mail client does (load, loader notification,
// events 1000 and 1001, the menu command), exports the host functions the module binds,
// and keeps the current folder on disk as a Maildir (or an mbox file).
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "digest/message_texts.h"
#include "plugin/host_api.h"
#include "stand_in_host/desktop.h"
#include "stand_in_host/host_state.h"
#include "stand_in_host/message_store.h"
#include "stand_in_host/plugin_loader.h"
#include "stand_in_host/resource_limits.h"
#include "stand_in_host/shift_jis.h"
#include "stand_in_host/signals.h"
#include "stand_in_host/store_session.h"

namespace {

enum ExitStatus {
  kCountReported = 0,
  kNoResult = 1,        // not a digest, a selection error, or no result at all
  kUsageOrIoError = 2,  // bad arguments, unreadable input, a folder that cannot be written
  kModuleUnusable = 3,  // the module cannot be loaded or refuses to load
};

constexpr char kDefaultFolder[] = "tessarune-maildir";

constexpr char kUsage[] =
    "Usage: tessarune split [--folder DIR | --mbox FILE] [--crlf] [-v] [--answer-boxes]\n"
    "                       [--plugin MODULE] FILE...\n"
    "       tessarune info [--plugin MODULE]\n"
    "       tessarune --help\n"
    "\n"
    "A stand-in for the mail client: it loads the Tessarune plug-in as the mail client\n"
    "does and runs its command \"split\" (the menu item).\n"
    "\n"
    "split   The FILEs are the messages selected in the mail client (\"-\" is standard\n"
    "        input); the plug-in splits only when exactly one is selected. Each file is\n"
    "        read as it is, up to its first NUL byte, with bare LF line ends made CR LF;\n"
    "        it is never modified. The split messages go into the current folder:\n"
    "  --folder DIR   a Maildir (DIR/cur, DIR/new, DIR/tmp, created when missing);\n"
    "                 messages arrive in DIR/new. Default: ./tessarune-maildir\n"
    "  --mbox FILE    append to an mbox file instead (mboxrd quoting), locked as the\n"
    "                 mail tools lock it (FILE.lock and an fcntl lock)\n"
    "  --crlf         store the plug-in's CR LF line ends as they are (by default lines\n"
    "                 are stored with the system's own line end)\n"
    "  -v             print the path of each stored message, in order\n"
    "info    Print the plug-in's information record and its menu item.\n"
    "\n"
    "  --plugin MODULE   the plug-in module to load (default: the one beside this program)\n"
    "  --answer-boxes    print each message box and close it with OK (where boxes are\n"
    "                    real windows; elsewhere boxes are always printed)\n"
    "\n"
    "Each message box the plug-in shows is one line on standard output:\n"
    "  title (icon): text          e.g. result (information): 3 個のメッセージにばらしました\n"
    "with \", no owner\" after the icon when the box has no owner window.\n"
    "\n"
    "Exit status: 0 the plug-in reported a count; 1 not a digest, a selection error or no\n"
    "result; 2 bad arguments, unreadable input, or a message that could not be stored;\n"
    "3 the plug-in module cannot be loaded or refuses to load.\n"
    "128+N: stopped by signal N at a message boundary, everything stored on the disk.\n";

struct Options {
  std::string command;
  std::string folder = kDefaultFolder;
  bool folderGiven = false;
  std::string mbox;
  bool verbose = false;
  bool crlf = false;
  bool answerBoxes = false;
  std::string plugin = DefaultPluginPath();
  std::vector<std::string> files;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tessarune: %s\nTry 'tessarune --help'.\n", message.c_str());
  return kUsageOrIoError;
}

int Failure(int status, const std::string& message) {
  std::fprintf(stderr, "tessarune: %s\n", message.c_str());
  return status;
}

// Parses the command and its options, which may come in any order; returns an error text,
// empty on success.
std::string ParseOptions(int argc, char** argv, Options& options) {
  bool onlyFiles = false;
  bool splitOptionGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return !into.empty();
    };
    if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
      if (options.command.empty()) {
        options.command = argument;
        if (argument != "split" && argument != "info") return "unknown command: " + argument;
      } else if (options.command == "split") {
        options.files.push_back(argument);
      } else {
        return "unexpected argument: " + argument;
      }
    } else if (argument == "--") {
      onlyFiles = true;
    } else if (argument == "--plugin") {
      if (!value(options.plugin)) return "--plugin needs a module file";
    } else if (argument == "--answer-boxes") {
      options.answerBoxes = true;
    } else if (argument == "--folder") {
      if (!value(options.folder)) return "--folder needs a directory";
      options.folderGiven = splitOptionGiven = true;
    } else if (argument == "--mbox") {
      if (!value(options.mbox)) return "--mbox needs a file";
      splitOptionGiven = true;
    } else if (argument == "-v") {
      options.verbose = splitOptionGiven = true;
    } else if (argument == "--crlf") {
      options.crlf = splitOptionGiven = true;
    } else {
      return "unknown option: " + argument;
    }
  }
  if (options.command.empty()) return "no command given";
  if (options.command != "split" && splitOptionGiven)
    return "--folder, --mbox, --crlf and -v are for split";
  if (options.folderGiven && !options.mbox.empty()) return "--folder and --mbox exclude each other";
  return {};
}

// LF bytes not preceded by a CR.
std::size_t CountBareLineFeeds(std::string_view bytes) {
  std::size_t count = 0;
  for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
    if (i == 0 || bytes[i - 1] != '\r') ++count;
  }
  return count;
}

// The host's text of a message: bytes as they are, up to the first NUL, bare LF made
// CR LF. A text that needs no change is taken over as it is, not copied.
std::string HostText(std::string bytes, const std::string& name) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    std::fprintf(stderr, "tessarune: %s: holds a NUL byte at offset %zu; the message ends there\n",
                 name.c_str(), nul);
    bytes.resize(nul);
  }
  const std::size_t bareLineFeeds = CountBareLineFeeds(bytes);
  if (bareLineFeeds == 0) return bytes;
  std::string crlf;
  crlf.reserve(bytes.size() + bareLineFeeds);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) crlf += '\r';
    crlf += bytes[i];
  }
  return crlf;
}

// All of a stream's bytes; false on a read error.
bool ReadAll(std::FILE* stream, std::string& bytes) {
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
    bytes.append(buffer, got);
  }
  return !std::ferror(stream);
}

// Reads one selected message; returns an error text, empty on success.
std::string ReadMessageFile(const std::string& name, std::string& text) {
  std::string bytes;
  if (name == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    if (!ReadAll(stdin, bytes)) return "standard input: read error";
  } else {
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) return name + ": is a directory";
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return name + ": " + std::strerror(errno);
    // Read in one piece, into a string of the file's size.
    const auto size = std::filesystem::file_size(name, error);
    if (!error) bytes.resize(size);
    const std::size_t got = error ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(got);
    const bool read = ReadAll(file, bytes);
    const int readErrno = errno;
    std::fclose(file);
    errno = readErrno;
    if (!read) return name + ": " + std::strerror(errno);
  }
  text = HostText(std::move(bytes), name);
  return {};
}

std::unique_ptr<PluginModule> LoadPlugin(const std::string& path, std::string& error) {
  std::string reason;
  auto plugin = PluginModule::Load(path, reason);
  if (plugin == nullptr) error = "cannot load the plug-in: " + reason;
  return plugin;
}

// The text fields of the information record, in order.
struct InfoField {
  const char* label;
  std::size_t offset;
};
constexpr InfoField kInfoFields[] = {
    {"name", offsetof(PluginInfo, name)},
    {"version", offsetof(PluginInfo, version)},
    {"date", offsetof(PluginInfo, date)},
    {"author", offsetof(PluginInfo, author)},
    {"mail address", offsetof(PluginInfo, mailAddress)},
    {"home page", offsetof(PluginInfo, homePage)},
    {"description", offsetof(PluginInfo, description)},
    {"further text 1", offsetof(PluginInfo, furtherText1)},
    {"further text 2", offsetof(PluginInfo, furtherText2)},
    {"further text 3", offsetof(PluginInfo, furtherText3)},
    {"further text 4", offsetof(PluginInfo, furtherText4)},
    {"further text 5", offsetof(PluginInfo, furtherText5)},
};
// Room past the last field, which needs only one byte: the tests see that it stays untouched.
constexpr std::size_t kInfoRecordSize = offsetof(PluginInfo, furtherText5) + 256;
constexpr unsigned char kInfoFill = 0xA5;

std::vector<char> RequestPluginInfo(PluginModule& plugin) {
  std::vector<char> record(kInfoRecordSize, static_cast<char>(kInfoFill));
  const int result = plugin.OnHandleEvent(kPluginInfoEvent, 0, record.data());
  LogCall("event %d = %d", kPluginInfoEvent, result);
  const std::string& dump = Host().controls.infoDump;
  if (!dump.empty()) std::ofstream(dump, std::ios::binary).write(record.data(), record.size());
  return record;
}

// Offers a menu; returns its items after the plug-in had it.
std::vector<MenuItem> OfferMenu(PluginModule& plugin, int menuNumber) {
  HMENU menu = CreateHostMenu();
  const int result = plugin.OnHandleEvent(kMenuEvent, menuNumber, menu);
  std::vector<MenuItem> items = MenuItems(menu);
  DestroyHostMenu(menu);
  LogCall("event %d menu %d = %d, %zu items", kMenuEvent, menuNumber, result, items.size());
  return items;
}

// The plug-in's item on its menu, or a reason why there is none.
std::optional<MenuItem> SplitMenuItem(PluginModule& plugin, std::string& error) {
  const std::vector<MenuItem> items = OfferMenu(plugin, kSplitMenuNumber);
  if (items.size() != 1) {
    error = "the plug-in added " + std::to_string(items.size()) + " items to menu " +
            std::to_string(kSplitMenuNumber) + ", not one";
    return std::nullopt;
  }
  return items[0];
}

void OpenCallLog() {
  HostState& host = Host();
  if (host.controls.callLog.empty()) return;
  host.callLog = std::fopen(host.controls.callLog.c_str(), "ab");
}

void LogFinalState() {
  const HostState& host = Host();
  LogCall("state: threads %s, message text %s", host.threadsOpen ? "open" : "closed",
          host.textHandedOut ? "held" : "released");
}

// Chooses the menu item, as the user does: the host maps the item's identifier back to
// the command it was given out for.
void ChooseMenuItem(PluginModule& plugin, const MenuItem& item) {
  const auto& ids = Host().tempIds;
  const auto found = ids.find(static_cast<int>(item.id));
  if (found == ids.end()) {
    LogCall("menu item %d was not given out by the host", static_cast<int>(item.id));
    return;
  }
  LogCall("choose item %d: command %d", found->first, found->second.second);
  plugin.OnCmdProc(found->second.second);
}

// Limits the tests asked for, set just before the command runs.
std::string ApplyTestLimits(const TestControls& controls) {
  if (controls.heapLimit > 0 && !LimitHeapGrowth(controls.heapLimit)) {
    return "TESSARUNE_TEST_HEAP_LIMIT: a heap limit cannot be set in this build";
  }
  if (controls.fileLimit > 0 && !LimitFileSize(controls.fileLimit)) {
    return "TESSARUNE_TEST_FILE_LIMIT: a file size limit cannot be set on this system";
  }
  return {};
}

StoreSettings StoreSettingsOf(const Options& options, const TestControls& controls) {
  StoreSettings settings;
  if (options.crlf) settings.lineEnds = LineEnds::kAsGiven;
  if (controls.lockWait > 0) settings.lockWaitMilliseconds = controls.lockWait;
  settings.sameNamesEachRun = controls.sameNames;
  settings.clock = static_cast<std::time_t>(controls.clock);
  return settings;
}

bool CountWasReported() {
  for (const ShownBox& box : BoxesShown()) {
    if (box.title == kResultTitle && box.kind == BoxKind::kInformation) return true;
  }
  return false;
}

int RunSplit(const Options& options) {
  HostState& host = Host();
  for (const std::string& file : options.files) {
    std::string text;
    const std::string error = ReadMessageFile(file, text);
    if (!error.empty()) return Failure(kUsageOrIoError, error);
    host.selection.push_back(std::move(text));
  }
  host.folderPath = options.mbox.empty() ? options.folder : options.mbox;
  if (host.folderPath.size() >= static_cast<std::size_t>(kHostPathSize)) {
    return Failure(kUsageOrIoError, host.folderPath + ": folder path is " +
                                        std::to_string(host.folderPath.size()) +
                                        " bytes; the host's path buffer holds at most " +
                                        std::to_string(kHostPathSize - 1));
  }
  if (!options.mbox.empty()) {
    const std::string error = RefuseMboxAmongInputs(options.mbox, options.files);
    if (!error.empty()) return Failure(kUsageOrIoError, error);
  }
  const StoreSettings settings = StoreSettingsOf(options, host.controls);
  std::unique_ptr<MessageStore> store = options.mbox.empty()
                                            ? MakeMaildirStore(options.folder, settings)
                                            : MakeMboxStore(options.mbox, settings);
  host.store = store.get();
  CatchStopSignals();
  if (const std::string error = store->Open(); !error.empty()) {
    const int status = Failure(kUsageOrIoError, error);
    StopIfInterrupted();
    return status;
  }
  if (!options.folderGiven && options.mbox.empty()) {
    std::fprintf(stderr, "tessarune: storing into the Maildir %s\n", options.folder.c_str());
  }
  host.verbose = options.verbose;

  std::string error;
  std::unique_ptr<PluginModule> plugin = LoadPlugin(options.plugin, error);
  if (plugin == nullptr) return Failure(kModuleUnusable, error);
  RequestPluginInfo(*plugin);
  const std::optional<MenuItem> item = SplitMenuItem(*plugin, error);
  if (!item) return Failure(kModuleUnusable, error);
  for (int menu : host.controls.extraMenus) OfferMenu(*plugin, menu);
  for (int command : host.controls.extraCommands) {
    LogCall("command %d", command);
    plugin->OnCmdProc(command);
  }
  if (const std::string error = ApplyTestLimits(host.controls); !error.empty()) {
    return Failure(kUsageOrIoError, error);
  }
  ChooseMenuItem(*plugin, *item);
  plugin.reset();
  LogFinalState();

  const bool closed = CloseStore();
  if (host.storesFailed > 0) {
    return Failure(kUsageOrIoError, std::to_string(host.storesFailed) + " of " +
                                        std::to_string(host.storesTried) +
                                        " messages could not be stored");
  }
  if (!closed) return kUsageOrIoError;
  return CountWasReported() ? kCountReported : kNoResult;
}

std::string FieldText(const std::vector<char>& record, std::size_t offset) {
  const char* field = record.data() + offset;
  return std::string(field, strnlen(field, record.size() - offset));
}

int RunInfo(const Options& options) {
  std::string error;
  std::unique_ptr<PluginModule> plugin = LoadPlugin(options.plugin, error);
  if (plugin == nullptr) return Failure(kModuleUnusable, error);
  const std::vector<char> record = RequestPluginInfo(*plugin);
  std::int32_t leading;
  std::memcpy(&leading, record.data(), sizeof leading);
  std::printf("leading value: %d\n", static_cast<int>(leading));
  for (const InfoField& field : kInfoFields) {
    std::string text = ShiftJisToUtf8(FieldText(record, field.offset));
    if (text.empty()) continue;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
      text.replace(at, 2, "\n  ");
    }
    std::printf("%s: %s\n", field.label, text.c_str());
  }
  const std::optional<MenuItem> item = SplitMenuItem(*plugin, error);
  if (!item) return Failure(kModuleUnusable, error);
  const auto given = Host().tempIds.find(static_cast<int>(item->id));
  const int command = given == Host().tempIds.end() ? 0 : given->second.second;
  std::printf("menu %d item: %s (identifier %d, command %d)\n", kSplitMenuNumber,
              ShiftJisToUtf8(item->label).c_str(), static_cast<int>(item->id), command);
  return kCountReported;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Box lines and paths are written as they are, LF line ends included.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h" || (i == 1 && argument == "help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Options options;
  if (const std::string error = ParseOptions(argc, argv, options); !error.empty()) {
    return UsageError(error);
  }
  Host().controls = ReadTestControls();
  OpenCallLog();
  if (options.answerBoxes) AnswerBoxes();
  return options.command == "split" ? RunSplit(options) : RunInfo(options);
}
