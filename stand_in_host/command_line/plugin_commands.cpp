#include "stand_in_host/command_line/plugin_commands.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <span>
#include <string_view>

#include "digest/message_texts.h"
#include "plugin/host_api.h"
#include "stand_in_host/command_line/exit_status.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/platform/terminal_output.h"

namespace {

// Room past the last field, which needs only one byte: the tests see that it stays untouched.
constexpr std::size_t kInfoRecordSize = offsetof(PluginInfo, furtherText5) + 256;
// Not zero, so a byte the plug-in left alone can be told from one it set to zero.
constexpr unsigned char kInfoFill = 0xA5;

constexpr char kNoEmptyLine[] = "no result: the message has no empty line after its header";
constexpr char kMessageNotRead[] = "no result: the plug-in did not read the message";

void LogHostState() {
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

// Title and kind suffice here; the text with the count is not compared.
bool IsCountBox(const ShownBox& box) {
  return box.title == kResultTitle && box.kind == BoxKind::kInformation;
}

// Whether `text` is `format` with each "%d" in it written as a decimal number. Compared
// byte by byte: a C library's scanf may take the Shift-JIS bytes for another code page's.
bool IsFormatted(std::string_view text, std::string_view format) {
  constexpr std::string_view kNumber = "%d";
  // Each turn matches the fixed text before a "%d", then a run of digits, and cuts both off. With
  // the format "%d of %d" and the text "12 of 3", the first turn leaves " of %d" and " of 3", the
  // second leaves both empty, and the final comparison holds.
  for (std::size_t number; (number = format.find(kNumber)) != std::string_view::npos;) {
    if (!text.starts_with(format.substr(0, number))) return false;
    text.remove_prefix(number);
    format.remove_prefix(number + kNumber.size());
    // When the text ends in digits the search gives npos, which std::min turns into the length
    // left.
    const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    // A number needs at least one digit, so a minus sign or a missing number is no match.
    if (digits == 0) return false;
    text.remove_prefix(digits);
  }
  return text == format;
}

// The warning that the split made another number of messages than the digest says it
// holds, or found what else is wrong with the digest (a post it lists missing, a post
// twice, its end lost), each on a line of its own after the first: the messages are
// stored, but the user is to look at what is missing.
bool IsSplitWarningBox(const ShownBox& box) {
  const std::string_view text = box.text;
  const std::string_view firstLine = text.substr(0, text.find("\r\n"));
  return box.title == kResultTitle && box.kind == BoxKind::kWarning &&
         (IsFormatted(firstLine, kCountMismatchFormat) ||
          (firstLine.size() < text.size() && IsFormatted(firstLine, kSplitCountSentenceFormat)));
}

// The box's kind is not looked at, unlike in the other tests: title and text decide.
bool IsOutOfMemoryBox(const ShownBox& box) {
  return box.title == kResultTitle && box.text == kMallocFailedText;
}

bool IsNotADigestBox(const ShownBox& box) {
  return box.title == kResultTitle && box.kind == BoxKind::kWarning && box.text == kNotADigestText;
}

}  // namespace

std::unique_ptr<PluginModule> LoadPlugin(const std::string& path, std::string& error) {
  std::string reason;
  auto plugin = PluginModule::Load(path, reason);
  if (plugin == nullptr) error = "cannot load the plug-in: " + reason;
  return plugin;
}

std::vector<char> RequestPluginInfo(PluginModule& plugin) {
  std::vector<char> record(kInfoRecordSize, static_cast<char>(kInfoFill));
  const int result = plugin.OnHandleEvent(kPluginInfoEvent, 0, record.data());
  LogCall("event %d = %d", kPluginInfoEvent, result);
  const std::string& dump = Host().controls.infoDump;
  // The whole record is written, the filled room behind the last field included.
  if (!dump.empty()) std::ofstream(dump, std::ios::binary).write(record.data(), record.size());
  return record;
}

std::vector<MenuItem> OfferMenu(PluginModule& plugin, int menuNumber) {
  HMENU menu = CreateHostMenu();
  const int result = plugin.OnHandleEvent(kMenuEvent, menuNumber, menu);
  // The items are copied out before the menu is destroyed, since the menu cannot be asked
  // afterwards.
  std::vector<MenuItem> items = MenuItems(menu);
  DestroyHostMenu(menu);
  LogCall("event %d menu %d = %d, %zu items", kMenuEvent, menuNumber, result, items.size());
  return items;
}

std::optional<MenuItem> SplitMenuItem(PluginModule& plugin, std::string& error) {
  const std::vector<MenuItem> items = OfferMenu(plugin, kSplitMenuNumber);
  // Exactly one item is accepted: with none there is nothing to choose, and with two it would be
  // unclear which one splits.
  if (items.size() != 1) {
    error = "the plug-in added " + std::to_string(items.size()) + " items to menu " +
            std::to_string(kSplitMenuNumber) + ", not one";
    return std::nullopt;
  }
  return items[0];
}

bool NoteNulByte(const InputMessage& message) {
  if (message.nulOffset == std::string::npos) return false;
  Notice(message.name + ": holds a NUL byte at offset " + std::to_string(message.nulOffset) +
         "; the message ends there");
  return true;
}

SelectedMessage Selected(InputMessage& message) {
  return {message.name, std::move(message.text), std::move(message.mapping)};
}

CommandResult RunCommand(PluginModule& plugin, const MenuItem& item,
                         std::vector<SelectedMessage> selection, const std::string& name,
                         bool cutAtNul) {
  HostState& host = Host();
  if (host.controls.noSelection) selection.clear();
  SelectMessages(std::move(selection));
  const std::size_t firstBox = BoxesShown().size();
  const int storesTried = host.storesTried;
  const int storesFailed = host.storesFailed;
  const int functionFailures = host.hostFunctionFailures;
  ChooseMenuItem(plugin, item);
  LogHostState();

  const std::span<const ShownBox> boxes = std::span(BoxesShown()).subspan(firstBox);
  const std::string about = name.empty() ? "" : name + ": ";
  const int tried = host.storesTried - storesTried;
  const int failed = host.storesFailed - storesFailed;
  if (boxes.empty()) Notice(about + (host.messageFetched ? kNoEmptyLine : kMessageNotRead));
  if (failed > 0) {
    Notice(about + std::to_string(failed) + " of " + std::to_string(tried) +
           " messages could not be stored");
  }
  CommandResult result = {kNoResult, CommandVerdict::kFailed, tried - failed};
  if (std::any_of(boxes.begin(), boxes.end(), IsCountBox)) {
    result = {cutAtNul ? kNoResult : kCountReported, CommandVerdict::kSplit, result.stored};
  } else if (std::any_of(boxes.begin(), boxes.end(), IsSplitWarningBox)) {
    result.verdict = CommandVerdict::kSplit;
  } else if (std::any_of(boxes.begin(), boxes.end(), IsNotADigestBox)) {
    result.verdict = CommandVerdict::kNotADigest;
  }
  if (failed > 0 || host.hostFunctionFailures > functionFailures ||
      std::any_of(boxes.begin(), boxes.end(), IsOutOfMemoryBox)) {
    result.status = kUsageOrIoError;
    result.verdict = CommandVerdict::kFailed;
  }
  return result;
}
