// Where the stand-in host keeps the current folder: a Maildir, or an mbox file.
//
// The plug-in hands over text with CR LF line ends, as the mail client has it. On Windows
// that is the system's own line end and is stored as it is. Elsewhere each CR LF is stored
// as LF: the exact inverse of reading a file, where each bare LF becomes CR LF, so a message
// that came from a file of LF lines goes back as it was, and the mail tools of the system
// read it. LineEnds::kAsGiven stores the plug-in's bytes verbatim everywhere.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class LineEnds { kSystem, kAsGiven };

// Whether stored lines end in LF, not in the plug-in's CR LF.
inline bool StoresLineFeeds(LineEnds ends) {
#ifdef _WIN32
  (void)ends;
  return false;
#else
  return ends == LineEnds::kSystem;
#endif
}

struct StoreSettings {
  LineEnds lineEnds = LineEnds::kSystem;
  // How long an mbox split waits for another program to release the file's locks.
  int lockWaitMilliseconds = 60000;
  // Tests only: when not 0, how often a held dot-lock is touched instead of every minute.
  int lockTouchMilliseconds = 0;
  // Tests only: every run gives its Maildir messages the same names, so that they collide.
  bool sameNamesEachRun = false;
  // Tests only: when not 0, the time of the split, as the mbox's From lines give it.
  std::time_t clock = 0;
  // Benchmarks only: when false, nothing is flushed to the disk, to show what flushing costs.
  bool flushToDisk = true;
  // Messages written into a Maildir's tmp/ before they are flushed and moved into new/
  // together. Each commit costs a journal commit and a wait for the disk, so the fewer the
  // better; but the messages of a batch appear in new/ only at its commit, and a crash leaves
  // them in tmp/. Some ten thousand make a long split show its posts every second or so, at a
  // small cost. Tests make it small, to split into several batches quickly.
  std::size_t maildirBatch = 16384;
};

// What committing the stored messages found.
struct CommitResult {
  std::vector<std::string> errors;  // each names the file and the reason
  std::vector<std::string> notes;   // worth telling, but no failure
  int messagesLost = 0;             // messages that were reported stored and are not, after all
  std::vector<std::string> lost;    // where each of those was reported stored
};

class MessageStore {
 public:
  virtual ~MessageStore() = default;
  // Prepares the folder: creates it when missing and takes its locks. Returns an error text,
  // empty on success.
  virtual std::string Open() = 0;
  // Stores one message. On success returns true and sets `where` to the file the message
  // is in (its own, or the mbox), a path a command in a pipe can open; else sets `error`,
  // and nothing of the message is left in the folder.
  virtual bool Store(std::string_view message, std::string& where, std::string& error) = 0;
  // Makes every message stored so far durable, and visible to the folder's readers.
  virtual CommitResult Commit() = 0;
  // Releases the folder (its files and locks) once everything is committed. Returns an
  // error text, empty on success.
  virtual std::string Close() = 0;
};

std::unique_ptr<MessageStore> MakeMaildirStore(std::string directory,
                                               const StoreSettings& settings);
std::unique_ptr<MessageStore> MakeMboxStore(std::string file, const StoreSettings& settings);

// An error text when the mbox file is one of the selected message files (a slip that would
// add the posts to the very file the digest came from), empty otherwise.
std::string RefuseMboxAmongInputs(const std::string& mbox, const std::vector<std::string>& inputs);
