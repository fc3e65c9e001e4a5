// tessarune: a stand-in for the mail client, to run the plug-in without it.
//
// It loads the plug-in module exactly as the mail client does (load, loader notification,
// events 1000 and 1001, the menu command), exports the host functions the module binds,
// and keeps the current folder on disk as a Maildir (or an mbox file).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <span>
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
#include "stand_in_host/message_input.h"
#include "stand_in_host/message_store.h"
#include "stand_in_host/plugin_loader.h"
#include "stand_in_host/resource_limits.h"
#include "stand_in_host/settings_report.h"
#include "stand_in_host/shift_jis.h"
#include "stand_in_host/signals.h"
#include "stand_in_host/store_session.h"
#include "stand_in_host/terminal_output.h"
#include "tessarune/build_settings.h"

namespace {

// The values rise with severity, because --each keeps the largest status it meets as the exit
// status of the run. A new status has to take its place in that order.
enum ExitStatus {
  kCountReported = 0,
  kNoResult = 1,        // not a digest, a selection error, no result, a message cut at a NUL
  kUsageOrIoError = 2,  // bad arguments, unreadable input, a message that was not stored,
                        // too little memory
  kModuleUnusable = 3,  // the module cannot be loaded or refuses to load
};

constexpr char kDefaultFolder[] = "tessarune-maildir";

// The pieces are joined at compile time, so TESSARUNE_VERSION has to be a string literal.
constexpr char kVersionLine[] = "tessarune " TESSARUNE_VERSION "\n";

// Printed with the largest message size in MiB and in bytes.
constexpr char kUsage[] =
    "Usage: tessarune split [--folder DIR | --mbox FILE] [--crlf] [-v] [--each]\n"
    "                       [--answer-boxes] [--plugin MODULE] [--settings FILE] FILE...\n"
    "       tessarune info [--plugin MODULE] [--settings FILE]\n"
    "       tessarune --help | --version\n"
    "\n"
    "A stand-in for the mail client: it loads the Tessarune plug-in as the mail client\n"
    "does and runs its command \"split\" (the menu item).\n"
    "\n"
    "split   The FILEs are the messages selected in the mail client (\"-\" is standard\n"
    "        input); the plug-in splits only when exactly one is selected. Each file is\n"
    "        read as it is, up to its first NUL byte, with bare LF line ends made CR LF;\n"
    "        it is never modified. The host accepts messages of at most %zu MiB\n"
    "        (%zu bytes): a larger file, or a stream that goes on past that (a device\n"
    "        such as /dev/zero, a pipe that never ends), is refused.\n"
    "        The split messages go into the current folder:\n"
    "  --folder DIR   a Maildir (DIR/cur, DIR/new, DIR/tmp, created when missing);\n"
    "                 messages arrive in DIR/new. Default: ./tessarune-maildir\n"
    "  --mbox FILE    append to an mbox file instead (mboxrd quoting), locked as the\n"
    "                 mail tools lock it (FILE.lock and an fcntl lock)\n"
    "  --crlf         store the plug-in's CR LF line ends as they are, for byte-exact\n"
    "                 comparison with its text (by default lines are stored with the\n"
    "                 system's own line end); mail tools misread such an mbox\n"
    "  -v             print the path of each stored message on standard output, in order\n"
    "                 (\"not stored after all: PATH\" takes one back whose flush failed)\n"
    "  --each         split each FILE in turn as a selection of one, and each message of\n"
    "                 a FILE that is an mbox (begins with a \"From \" line); then print a\n"
    "                 summary: digests split, messages made, messages that were not\n"
    "                 digests, failures\n"
    "info    Print the plug-in's information record, its menu item, and the detection\n"
    "        settings in force with where each came from.\n"
    "\n"
    "  --plugin MODULE   the plug-in module to load (default: the one beside this program)\n"
    "  --settings FILE   the plug-in's settings file (default: tessarune.ini beside the\n"
    "                    module; without one, the build's settings)\n"
    "  --answer-boxes    print each message box and close it with OK (where boxes are\n"
    "                    real windows; elsewhere boxes are always printed)\n"
    "  -h, --help        print this help\n"
    "  -V, --version     print the version\n"
    "An option's value may also be attached: --folder=DIR, --mbox=FILE, --plugin=MODULE,\n"
    "--settings=FILE.\n"
    "\n"
    "Each message box the plug-in shows is one line on standard error:\n"
    "  title (icon): text          e.g. result (information): 3 個のメッセージにばらしました\n"
    "with \", no owner\" after the icon when the box has no owner window. The host's own\n"
    "messages go to standard error too. On a terminal, a split that takes longer than a\n"
    "second shows how many messages are stored so far.\n"
    "\n"
    "Exit status (with --each, the worst of all the messages):\n"
    "  0  the plug-in reported a count\n"
    "  1  not a digest, a selection error, no result, or a message cut short at a NUL byte\n"
    "  2  bad arguments, unreadable or too large input, a message that could not be\n"
    "     stored, or too little memory\n"
    "  3  the plug-in module cannot be loaded or refuses to load\n"
    "  128+N  stopped by signal N at a message boundary, everything stored on the disk\n";

constexpr char kNoEmptyLine[] = "no result: the message has no empty line after its header";
// Used when the plug-in showed no box and did not fetch the text either; when it did fetch it, the
// line above is used.
constexpr char kMessageNotRead[] = "no result: the plug-in did not read the message";

// A non-empty `mbox` is what selects the mbox store, so `folder` can keep its default beside it.
// `folderGiven` tells a folder the user named from that default, both for the conflict with --mbox
// and for the notice about where messages go.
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

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tessarune: %s\nTry 'tessarune --help'.\n", message.c_str());
  return kUsageOrIoError;
}

// Hands `status` back so that a caller can report and leave in one statement.
int Failure(int status, const std::string& message) {
  Notice(message);
  return status;
}

// Parses the command and its options, which may come in any order; returns an error text,
// empty on success.
std::string ParseOptions(int argc, char** argv, Options& options) {
  // Set by "--": from there on, arguments that begin with a dash are words too.
  bool onlyFiles = false;
  bool splitOptionGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" is a word, since it names standard input. The first word is the command, and
    // later ones are files, which info refuses.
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
    // The first "=" divides the two, so "--folder=a=b" has it at offset 8 and gives the name
    // "--folder" and the value "a=b". Options with a single dash are not divided.
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string::npos) {
      attached = argument.substr(equals + 1);
      argument.resize(equals);
    }
    // Takes the attached value, or else the next argument, which it consumes by advancing `i`.
    // That argument is taken whatever it looks like: "--mbox --crlf" names a file "--crlf". An
    // empty value fails, so "--folder=" is refused like a missing one.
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
      // The options below take no value, so "--each=1" ends here. The text comes from argv because
      // `argument` has already lost its "=1".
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
  // Checked after the loop, since the options may stand before the command. --plugin, --settings
  // and --answer-boxes do not set the flag, as info accepts them too.
  if (options.command != "split" && splitOptionGiven) {
    return "--folder, --mbox, --crlf, -v and --each are for split";
  }
  if (options.folderGiven && !options.mbox.empty()) return "--folder and --mbox exclude each other";
  if (options.command == "split" && options.files.empty()) {
    return "no message given; use - for standard input";
  }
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
  // A label and an offset are enough for RunInfo to print the fields in one loop; a new field
  // needs just another row in the table.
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
// Not zero, so a field that the plug-in leaves alone does not pass for an empty text, and bytes it
// was not meant to write can be told from those it did.
constexpr unsigned char kInfoFill = 0xA5;

std::vector<char> RequestPluginInfo(PluginModule& plugin) {
  std::vector<char> record(kInfoRecordSize, static_cast<char>(kInfoFill));
  // The plug-in writes straight into the vector's storage, so the record has to be at its full
  // size before the call.
  const int result = plugin.OnHandleEvent(kPluginInfoEvent, 0, record.data());
  LogCall("event %d = %d", kPluginInfoEvent, result);
  const std::string& dump = Host().controls.infoDump;
  // Dumps the whole record, with the filling the plug-in did not overwrite.
  if (!dump.empty()) std::ofstream(dump, std::ios::binary).write(record.data(), record.size());
  return record;
}

// Offers a menu; returns its items after the plug-in had it.
std::vector<MenuItem> OfferMenu(PluginModule& plugin, int menuNumber) {
  HMENU menu = CreateHostMenu();
  const int result = plugin.OnHandleEvent(kMenuEvent, menuNumber, menu);
  // Read before the menu is destroyed, and after the plug-in has returned from adding to it.
  std::vector<MenuItem> items = MenuItems(menu);
  DestroyHostMenu(menu);
  LogCall("event %d menu %d = %d, %zu items", kMenuEvent, menuNumber, result, items.size());
  return items;
}

// The plug-in's item on its menu, or a reason why there is none.
std::optional<MenuItem> SplitMenuItem(PluginModule& plugin, std::string& error) {
  const std::vector<MenuItem> items = OfferMenu(plugin, kSplitMenuNumber);
  // None and several are both refused: the user's choice is played by one item, and with two there
  // would be no telling which one splits.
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
  // Opened for appending, so several runs can share one log. When the file cannot be opened,
  // callLog stays null and the run goes on.
  host.callLog = std::fopen(host.controls.callLog.c_str(), "ab");
}

void LogHostState() {
  const HostState& host = Host();
  // Logged after a command, this shows whether the plug-in gave back what it took: threads closed
  // again and the message text released.
  LogCall("state: threads %s, message text %s", host.threadsOpen ? "open" : "closed",
          host.textHandedOut ? "held" : "released");
}

// Chooses the menu item, as the user does: the host maps the item's identifier back to
// the command it was given out for.
void ChooseMenuItem(PluginModule& plugin, const MenuItem& item) {
  const auto& ids = Host().tempIds;
  // The plug-in has its own command numbers, and the menu carries the host's identifiers. If the
  // host gave out identifier 40001 for command 1, choosing item 40001 sends command 1.
  const auto found = ids.find(static_cast<int>(item.id));
  if (found == ids.end()) {
    LogCall("menu item %d was not given out by the host", static_cast<int>(item.id));
    return;
  }
  // Logged before the call, so the choice stands ahead of the host calls the command makes.
  LogCall("choose item %d: command %d", found->first, found->second.second);
  plugin.OnCmdProc(found->second.second);
}

std::string LimitHeap(std::size_t bytes) {
  // 0 means that no limit was asked for and succeeds without touching the heap. A limit that was
  // asked for and cannot be set is an error, or a test would pass without having tested anything.
  if (bytes > 0 && !LimitHeapGrowth(bytes))
    return "the test's heap limit cannot be set in this build";
  return {};
}

// Limits the tests asked for, set just before the first command runs.
std::string ApplyTestLimits(const TestControls& controls) {
  if (std::string error = LimitHeap(controls.heapLimit); !error.empty()) return error;
  if (controls.fileLimit > 0 && !LimitFileSize(controls.fileLimit)) {
    return "the test's file size limit cannot be set on this system";
  }
  return {};
}

// Line ends and lock wait are changed just when something asks for it, and otherwise keep the
// defaults of StoreSettings. The other three are always set from the controls.
StoreSettings StoreSettingsOf(const Options& options, const TestControls& controls) {
  StoreSettings settings;
  if (options.crlf) settings.lineEnds = LineEnds::kAsGiven;
  if (controls.lockWait > 0) settings.lockWaitMilliseconds = controls.lockWait;
  settings.sameNamesEachRun = controls.sameNames;
  settings.clock = static_cast<std::time_t>(controls.clock);
  settings.flushToDisk = !controls.noFlush;
  return settings;
}

// Says so when a NUL byte cut the message short; returns whether it did.
bool NoteNulByte(const InputMessage& message) {
  // npos marks a message without a NUL byte, as offset 0 is a possible place for one.
  if (message.nulOffset == std::string::npos) return false;
  Notice(message.name + ": holds a NUL byte at offset " + std::to_string(message.nulOffset) +
         "; the message ends there");
  return true;
}

// Kept apart from the exit status because the two can differ: a digest cut short at a NUL byte but
// still split counts as kSplit, yet its status is kNoResult.
enum class Outcome { kSplit, kNotADigest, kFailed };

struct CommandResult {
  int status;
  Outcome outcome;
  int stored;  // messages the host stored
};

// The text is left out of the test because it holds the count and so differs from split to split.
bool IsCountBox(const ShownBox& box) {
  return box.title == kResultTitle && box.kind == BoxKind::kInformation;
}

// Unlike the other two tests, this one ignores the box's icon: title and text settle it.
bool IsOutOfMemoryBox(const ShownBox& box) {
  return box.title == kResultTitle && box.text == kMallocFailedText;
}

bool IsNotADigestBox(const ShownBox& box) {
  return box.title == kResultTitle && box.kind == BoxKind::kWarning && box.text == kNotADigestText;
}

// Runs the split command with `selection` selected, as the user choosing the menu item
// does, and tells how it ended. `name`, when not empty, names the message in the host's
// notices; `cutAtNul` says that the host did not get the whole file.
CommandResult RunCommand(PluginModule& plugin, const MenuItem& item,
                         std::vector<std::string> selection, const std::string& name,
                         bool cutAtNul) {
  HostState& host = Host();
  // The messages were read all the same; the test control just leaves the plug-in with none
  // selected.
  if (host.controls.noSelection) selection.clear();
  SelectMessages(std::move(selection));
  // Boxes and counters go on growing through the whole run, so their values before the command are
  // kept and subtracted afterwards. If storesTried goes from 12 to 20 and storesFailed from 1 to
  // 3, this command tried 8, failed 2 and stored 6.
  const std::size_t firstBox = BoxesShown().size();
  const int storesTried = host.storesTried;
  const int storesFailed = host.storesFailed;
  const int functionFailures = host.hostFunctionFailures;
  ChooseMenuItem(plugin, item);
  LogHostState();

  // Taken after the command, when its boxes are in the list; boxes of earlier messages are
  // skipped, or an old count box would make this message look split.
  const std::span<const ShownBox> boxes = std::span(BoxesShown()).subspan(firstBox);
  const std::string about = name.empty() ? "" : name + ": ";
  const int tried = host.storesTried - storesTried;
  const int failed = host.storesFailed - storesFailed;
  // A command that shows no box would otherwise end in silence, so the host tells how far the
  // plug-in got.
  if (boxes.empty()) Notice(about + (host.messageFetched ? kNoEmptyLine : kMessageNotRead));
  if (failed > 0) {
    Notice(about + std::to_string(failed) + " of " + std::to_string(tried) +
           " messages could not be stored");
  }
  // The starting point covers what no test below recognises, such as a selection error or no box:
  // status 1, counted as a failure.
  CommandResult result = {kNoResult, Outcome::kFailed, tried - failed};
  if (std::any_of(boxes.begin(), boxes.end(), IsCountBox)) {
    // A count box wins over a warning shown in the same command. After a cut the count is true
    // just for the part the plug-in received, so the status does not claim full success.
    result = {cutAtNul ? kNoResult : kCountReported, Outcome::kSplit, result.stored};
  } else if (std::any_of(boxes.begin(), boxes.end(), IsNotADigestBox)) {
    result.outcome = Outcome::kNotADigest;
  }
  // Comes last so that it overrides a count box. With 3 messages made, a count shown and 1 store
  // failed, the status becomes 2 and the outcome kFailed, while `stored` remains 2 and still
  // enters the tally.
  if (failed > 0 || host.hostFunctionFailures > functionFailures ||
      std::any_of(boxes.begin(), boxes.end(), IsOutOfMemoryBox)) {
    result.status = kUsageOrIoError;
    result.outcome = Outcome::kFailed;
  }
  return result;
}

// The tally of a split with --each.
struct EachSummary {
  int digestsSplit = 0;
  int messagesMade = 0;
  int notDigests = 0;
  int failures = 0;
  int worstStatus = kCountReported;

  void Add(const CommandResult& result) {
    // Each comparison adds 0 or 1. A result has one outcome, so just one of the three counters
    // rises and together they give the number of messages handled.
    digestsSplit += result.outcome == Outcome::kSplit;
    notDigests += result.outcome == Outcome::kNotADigest;
    failures += result.outcome == Outcome::kFailed;
    // Failed splits add their messages too, since those are in the folder.
    messagesMade += result.stored;
    worstStatus = std::max(worstStatus, result.status);
  }

  std::string Line() const {
    return "digests split: " + std::to_string(digestsSplit) +
           ", messages made: " + std::to_string(messagesMade) +
           ", not digests: " + std::to_string(notDigests) +
           ", failures: " + std::to_string(failures);
  }
};

// Splits one message read for --each, as a selection of one.
CommandResult SplitOne(InputMessage& message, PluginModule& plugin, const MenuItem& item) {
  const CommandResult failure = {kUsageOrIoError, Outcome::kFailed, 0};
  // An unreadable message is reported and counted, and the messages after it still get their turn.
  if (!message.error.empty()) {
    Notice(message.error);
    return failure;
  }
  // Low memory is caught here for each message, so one that is too big for the heap does not end
  // the whole run.
  try {
    // Has to come before the text is moved out and the command runs, so the notice stands ahead of
    // the plug-in's boxes.
    const bool cutAtNul = NoteNulByte(message);
    std::vector<std::string> selection;
    // Moved in with push_back, because a braced list would copy the text and a message can be
    // large.
    selection.push_back(std::move(message.text));
    return RunCommand(plugin, item, std::move(selection), message.name, cutAtNul);
  } catch (const std::bad_alloc&) {
    Notice(message.name + ": out of memory");
    return failure;
  }
}

// Splits every message of `files` in turn: each file, and each message of a file that is
// an mbox. Returns the worst exit status of them all.
int SplitEach(const std::vector<std::string>& files, PluginModule& plugin, const MenuItem& item) {
  EachSummary summary;
  for (const std::string& file : files) {
    MessageFile source(file, true);
    for (InputMessage message; source.Next(message);) {
      StopIfInterrupted();  // a read a stop signal ended leaves no message to split
      summary.Add(SplitOne(message, plugin, item));
    }
  }
  // Printed even when each message failed, so the user can see that all the files were gone
  // through.
  Notice(summary.Line());
  return summary.worstStatus;
}

// Reads every selected file whole; returns an error text, empty on success.
std::string ReadSelection(const std::vector<std::string>& files, std::vector<std::string>& texts,
                          bool& cutAtNul) {
  for (const std::string& file : files) {
    MessageFile source(file, false);
    InputMessage message;
    source.Next(message);
    // The first unreadable file ends the reading, and the caller then drops the texts gathered so
    // far: a selection is split whole or not at all.
    if (!message.error.empty()) return message.error;
    // The call stands on the left of || so that it runs for each file. The other way round, the
    // first cut file would silence the notices for those after it.
    cutAtNul = NoteNulByte(message) || cutAtNul;
    texts.push_back(std::move(message.text));
  }
  return {};
}

std::chrono::milliseconds ProgressDelay(const TestControls& controls) {
  // 0 is a real delay and shows the line without waiting; a negative value selects the host's own.
  return controls.progressDelayMs < 0 ? kProgressDelay
                                      : std::chrono::milliseconds(controls.progressDelayMs);
}

// Refusals come first: an unusable folder path, an mbox among its own inputs and, without --each,
// unreadable input end the run before the module is loaded, and a bad module ends it before a
// store exists. Then store, signals and limits are set up and the messages split, and at the end
// the plug-in is unloaded before the store closes. A step moved forward could leave traces of a
// run that is then refused.
int RunSplit(const Options& options) {
  HostState& host = Host();
  host.folderPath = options.mbox.empty() ? options.folder : options.mbox;
  // The buffer also holds the closing NUL, so a path exactly as long as the buffer is one byte too
  // long; hence >= here and the "- 1" in the message.
  if (host.folderPath.size() >= static_cast<std::size_t>(kHostPathSize)) {
    return Failure(kUsageOrIoError, host.folderPath + ": folder path is " +
                                        std::to_string(host.folderPath.size()) +
                                        " bytes; the host's path buffer holds at most " +
                                        std::to_string(kHostPathSize - 1));
  }
  // Set ahead of ReadSelection, as it is meant for the reading; the command's own limits follow in
  // ApplyTestLimits.
  if (const std::string error = LimitHeap(host.controls.readHeapLimit); !error.empty()) {
    return Failure(kUsageOrIoError, error);
  }
  if (!options.mbox.empty()) {
    // Checked before the reading, while neither file has been touched: messages would otherwise be
    // appended to a file that is also being split.
    const std::string error = RefuseMboxAmongInputs(options.mbox, options.files);
    if (!error.empty()) return Failure(kUsageOrIoError, error);
  }
  // Without --each the selection is read before anything else happens, so that bad input
  // touches nothing; with --each each message is read when its turn comes.
  std::vector<std::string> selection;
  bool cutAtNul = false;
  if (!options.each) {
    if (const std::string error = ReadSelection(options.files, selection, cutAtNul);
        !error.empty()) {
      return Failure(kUsageOrIoError, error);
    }
  }

  std::string error;
  std::unique_ptr<PluginModule> plugin = LoadPlugin(options.plugin, error);
  if (plugin == nullptr) return Failure(kModuleUnusable, error);
  // The record is not used here. The event is sent because the plug-in gets it before the menu in
  // the mail client too, and the call also serves the log and the dump.
  RequestPluginInfo(*plugin);
  const std::optional<MenuItem> item = SplitMenuItem(*plugin, error);
  if (!item) return Failure(kModuleUnusable, error);

  // The folder is made only for the first message stored.
  const StoreSettings settings = StoreSettingsOf(options, host.controls);
  std::unique_ptr<MessageStore> store = options.mbox.empty()
                                            ? MakeMaildirStore(options.folder, settings)
                                            : MakeMboxStore(options.mbox, settings);
  // A borrowed pointer; `store` remains the owner. The host functions reach the store through it,
  // so it is set before any command can run.
  host.store = store.get();
  // From here a stop signal is acted on at a message boundary, where the store can be committed
  // and released first.
  CatchStopSignals();
  // Said just for the default folder, which the user did not name and might not expect.
  if (!options.folderGiven && options.mbox.empty()) {
    Notice("storing into the Maildir " + options.folder);
  }
  host.verbose = options.verbose;
  for (int menu : host.controls.extraMenus) OfferMenu(*plugin, menu);
  for (int command : host.controls.extraCommands) {
    LogCall("command %d", command);
    plugin->OnCmdProc(command);
  }
  if (const std::string error = ApplyTestLimits(host.controls); !error.empty()) {
    return Failure(kUsageOrIoError, error);
  }
  // Paths written to the terminal show the progress themselves.
  if (!(options.verbose && IsTerminal(stdout))) StartProgress(ProgressDelay(host.controls));
  // The single command gets no name, so its notices carry no prefix; with --each the prefix tells
  // the messages apart.
  int status = options.each ? SplitEach(options.files, *plugin, *item)
                            : RunCommand(*plugin, *item, std::move(selection), "", cutAtNul).status;
  // Clears the progress line before closing the store can print to the same terminal.
  EraseProgress();
  // Unloaded while the host still has its store, so the module's detach code meets a complete
  // host.
  plugin.reset();

  const bool closed = CloseStore();
  // The final commit can fail after a count was shown, so the status is settled after it. When a
  // stop signal came in, CloseStore exits and does not return here.
  if (!closed || host.hostFunctionFailures > 0) status = kUsageOrIoError;
  return status;
}

std::string FieldText(const std::vector<char>& record, std::size_t offset) {
  const char* field = record.data() + offset;
  // The search for the NUL ends with the record, so a field the plug-in left without one cannot
  // lead past the buffer.
  return std::string(field, strnlen(field, record.size() - offset));
}

int RunInfo(const Options& options) {
  std::string error;
  std::unique_ptr<PluginModule> plugin = LoadPlugin(options.plugin, error);
  if (plugin == nullptr) return Failure(kModuleUnusable, error);
  const std::vector<char> record = RequestPluginInfo(*plugin);
  std::int32_t leading;
  // Copied out because the record is an array of char, through which a 32-bit value may not be
  // read directly.
  std::memcpy(&leading, record.data(), sizeof leading);
  std::printf("leading value: %d\n", static_cast<int>(leading));
  for (const InfoField& field : kInfoFields) {
    std::string text = ShiftJisToUtf8(FieldText(record, field.offset));
    if (text.empty()) continue;
    // Further lines are indented under their label: "a\r\nb" becomes "a\n  b". The search resumes
    // at the replaced place, which no longer holds a CR LF, so the loop moves on.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
      text.replace(at, 2, "\n  ");
    }
    std::printf("%s: %s\n", field.label, text.c_str());
  }
  const std::optional<MenuItem> item = SplitMenuItem(*plugin, error);
  if (!item) return Failure(kModuleUnusable, error);
  const auto given = Host().tempIds.find(static_cast<int>(item->id));
  // 0 is printed for an identifier the host did not give out, so info still shows the item.
  const int command = given == Host().tempIds.end() ? 0 : given->second.second;
  std::printf("menu %d item: %s (identifier %d, command %d)\n", kSplitMenuNumber,
              ShiftJisToUtf8(item->label).c_str(), static_cast<int>(item->id), command);
  if (const std::string fault = PrintSettingsInForce(options.plugin); !fault.empty()) {
    return Failure(kUsageOrIoError, "settings: " + fault);
  }
  return kCountReported;
}

int Run(int argc, char** argv) {
  Options options;
  if (const std::string error = ParseOptions(argc, argv, options); !error.empty()) {
    return UsageError(error);
  }
  if (!options.settings.empty()) UseSettingsFile(options.settings);
  Host().controls = ReadTestControls();
  // Has to follow the reading of the controls, which hold the log's path.
  OpenCallLog();
  if (options.answerBoxes) AnswerBoxes();
  return options.command == "split" ? RunSplit(options) : RunInfo(options);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Box lines, notices and paths are written as they are, LF line ends included.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // Looked for before the options are parsed, so help is printed even beside arguments that would
  // be refused. "--" ends the search, so "split -- --help" splits a file of that name, and a bare
  // "help" counts just as the first argument.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h" || (i == 1 && argument == "help")) {
      // A shift by 20 divides by 1,048,576, the bytes in a MiB: 67,108,864 bytes would print as
      // 64.
      std::printf(kUsage, kLargestMessage >> 20, kLargestMessage);
      return kCountReported;
    }
    if (argument == "--version" || argument == "-V") {
      std::fputs(kVersionLine, stdout);
      return kCountReported;
    }
  }
  // No exception leaves the host: low memory anywhere is an error like any other.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    EraseProgress();
    // A fixed text written directly needs no string to be built, which could run out of memory
    // again.
    std::fputs("tessarune: out of memory\n", stderr);
  } catch (const std::exception& error) {
    EraseProgress();
    std::fprintf(stderr, "tessarune: %s\n", error.what());
  }
  return kUsageOrIoError;
}
