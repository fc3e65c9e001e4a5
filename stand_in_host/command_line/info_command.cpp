/*
 * Loads the plug-in and prints, in this order, its information record, its menu item and the
 * settings in force. Each step that fails ends the command with a notice and its own exit status,
 * while the lines printed before it stay on standard output. The plug-in's texts pass through
 * ShiftJisToUtf8 before they are printed.
 */
#include "stand_in_host/command_line/info_command.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host_api.h"
#include "stand_in_host/command_line/exit_status.h"
#include "stand_in_host/command_line/plugin_commands.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/settings_report.h"
#include "stand_in_host/platform/shift_jis.h"

namespace {

// The text fields of the information record, in order.
struct InfoField {
  const char* label;
  // Counted in bytes from the start of the record.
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

// Takes the bytes from `offset` up to the first NUL, or to the record's end when none follows.
// `offset` must not exceed the record's size, or the subtraction would wrap round.
std::string FieldText(const std::vector<char>& record, std::size_t offset) {
  const char* field = record.data() + offset;
  return std::string(field, strnlen(field, record.size() - offset));
}

}  // namespace

int RunInfo(const Options& options) {
  std::string error;
  std::unique_ptr<PluginModule> plugin = LoadPlugin(options.plugin, error);
  if (plugin == nullptr) return Failure(kModuleUnusable, error);
  const std::vector<char> record = RequestPluginInfo(*plugin);
  std::int32_t leading;
  // Copied out, as a char buffer may not be read through an int32_t pointer.
  std::memcpy(&leading, record.data(), sizeof leading);
  std::printf("leading value: %d\n", static_cast<int>(leading));
  for (const InfoField& field : kInfoFields) {
    std::string text = ShiftJisToUtf8(FieldText(record, field.offset));
    if (text.empty()) continue;
    // Indents the further lines of a field: "a\r\nb" becomes "a", then "  b" below it. The
    // replacement holds no CR LF, so searching again from the same place moves on.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
      text.replace(at, 2, "\n  ");
    }
    std::printf("%s: %s\n", field.label, text.c_str());
  }
  const std::optional<MenuItem> item = SplitMenuItem(*plugin, error);
  if (!item) return Failure(kModuleUnusable, error);
  // The menu item's identifier is looked up among those the host gave out; command 0 is printed
  // when it is not there.
  const auto given = Host().tempIds.find(static_cast<int>(item->id));
  const int command = given == Host().tempIds.end() ? 0 : given->second.second;
  std::printf("menu %d item: %s (identifier %d, command %d)\n", kSplitMenuNumber,
              ShiftJisToUtf8(item->label).c_str(), static_cast<int>(item->id), command);
  // An empty string means that the settings were printed without a fault.
  if (const std::string fault = PrintSettingsInForce(options.plugin, options.settings);
      !fault.empty()) {
    return Failure(kUsageOrIoError, fault);
  }
  return kCountReported;
}
