// The host's side of its folder store while the plug-in runs: each message handed over,
// the commit before a count is shown, and the stop a signal asks for.
#pragma once

#include <string>
#include <string_view>

// Stores one message, opening the store for the first.
bool StoreMessage(std::string_view message, std::string& where, std::string& error);

// Makes every message stored so far durable and visible, printing what failed, and stops
// if a signal asked to. Called before an information box is shown: the user relies on
// the count it shows.
void CommitBeforeInformationBox();

// Commits and releases the folder (its locks) between two messages that --each reads: the
// next may be long in coming (a stream that stalls), and no other program is to be kept
// from the folder meanwhile. The next message stored opens it again.
void ReleaseStoreUntilTheNextMessage();

// When a signal asked to stop: commits, releases the folder, reports what was stored, and
// exits with 128 + the signal's number. Otherwise returns at once.
void StopIfInterrupted();

// Commits and releases the folder at the end of the command (then stops if a signal asked
// to). False when anything failed; each failure has been printed.
bool CloseStore();
