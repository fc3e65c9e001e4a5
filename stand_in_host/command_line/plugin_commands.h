// What the mail client does with the plug-in when the user runs it: load the module, ask
// for its information record, offer it a menu, and choose its item with messages selected,
// telling from the boxes it showed how the command ended.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stand_in_host/command_line/message_input.h"
#include "stand_in_host/host_functions/desktop.h"
#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/host_functions/plugin_loader.h"

// Null when the module cannot be loaded or refuses to load, with `error` saying so.
std::unique_ptr<PluginModule> LoadPlugin(const std::string& path, std::string& error);

// Sends the event that has the plug-in fill its information record; returns the record as
// the plug-in left it.
std::vector<char> RequestPluginInfo(PluginModule& plugin);

// Offers a menu; returns its items after the plug-in had it.
std::vector<MenuItem> OfferMenu(PluginModule& plugin, int menuNumber);

// The plug-in's item on its menu, or a reason why there is none.
std::optional<MenuItem> SplitMenuItem(PluginModule& plugin, std::string& error);

// Says so when a NUL byte cut the message short; returns whether it did.
bool NoteNulByte(const InputMessage& message);

// The message as the host holds it while it is selected: its text is taken from `message`.
SelectedMessage Selected(InputMessage& message);

// What one run of the command came to, as the tally of --each counts it.
enum class CommandVerdict { kSplit, kNotADigest, kFailed };

struct CommandResult {
  int status;
  CommandVerdict verdict;
  int stored;  // messages the host stored
};

// Runs the split command with `selection` selected, as the user choosing the menu item
// does, and tells how it ended. `name`, when not empty, names the message in the host's
// notices; `cutAtNul` says that the host did not get the whole file.
CommandResult RunCommand(PluginModule& plugin, const MenuItem& item,
                         std::vector<SelectedMessage> selection, const std::string& name,
                         bool cutAtNul);
