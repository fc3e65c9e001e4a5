// Appending to an mbox file, the way procmail and mutt do it:
// - For the whole split the file holds the locks the mail tools take (mbox_lock.h), so no
//   other delivery and no other split is lost or mixed into this one's messages. Locks
//   that stay held are waited for up to a bound; then the split writes nothing at all.
// - Each message is one entry: "From ADDRESS DATE" (the address of its From: field, the
//   date of the split), its text with mboxrd quoting, and an empty line. The entry is
//   written whole, straight into the file, with no buffer in between: a message the host
//   reports stored is in the file. An entry the system takes only in part is cut off again
//   at once; nothing else of the file is ever cut.
// - A file that a crash left cut (not ending in a line end) gets one before the next entry,
//   so that entry does not run into the cut message.
// - The file is flushed to the disk when the host commits, before it reports success.
#include <ctime>

#include "stand_in_host/file_io.h"
#include "stand_in_host/mbox_from_line.h"
#include "stand_in_host/mbox_lock.h"
#include "stand_in_host/message_store.h"
#include "stand_in_host/stored_text.h"

namespace {

class MboxStore : public MessageStore {
 public:
  MboxStore(std::string file, const StoreSettings& settings)
      : path_(std::move(file)),
        toLineFeeds_(StoresLineFeeds(settings.lineEnds)),
        lineEnd_(toLineFeeds_ ? "\n" : "\r\n"),
        flush_(settings.flushToDisk),
        lockWait_(settings.lockWaitMilliseconds),
        date_(AsctimeDate(settings.clock != 0 ? settings.clock : std::time(nullptr))) {}

  std::string Open() override {
    const LockDeadline deadline = std::chrono::steady_clock::now() + lockWait_;
    if (std::string error = dotLock_.Take(path_, deadline); !error.empty()) return error;
    newName_ = !NameExists(path_);
    file_ = OpenForAppending(path_);
    if (!file_.IsOpen()) return FileError(path_);
    if (!IsRegularFile(file_)) return path_ + ": not a regular file";
    if (std::string error = TakeWriteLock(file_, path_, deadline); !error.empty()) return error;
    end_ = FileSize(file_);
    char last = '\n';
    if (end_ < 0 || (end_ > 0 && !ReadByteAt(file_, end_ - 1, last))) return FileError(path_);
    endLineFirst_ = last != '\n';
    return {};
  }

  bool Store(std::string_view message, std::string& where, std::string& error) override {
    entry_.clear();
    if (endLineFirst_) entry_ += lineEnd_;
    entry_ += "From ";
    entry_ += EnvelopeSender(message);
    entry_ += ' ';
    entry_ += date_;
    entry_ += lineEnd_;
    AppendStoredText(entry_, message, toLineFeeds_, true);
    if (!entry_.ends_with('\n')) entry_ += lineEnd_;
    entry_ += lineEnd_;
    if (!Append(error)) return false;
    endLineFirst_ = false;
    unsynced_ = true;
    where = path_ + " (message " + std::to_string(++count_) + ")";
    return true;
  }

  CommitResult Commit() override {
    CommitResult result;
    if (!unsynced_ || !flush_) return result;
    unsynced_ = false;
    if (!SyncFile(file_) || (newName_ && !SyncNameOf(path_))) {
      result.errors.push_back(path_ + ": not flushed to the disk (" + SystemError() +
                              "); the messages stored may be lost");
    }
    newName_ = false;
    return result;
  }

  std::string Close() override {
    const bool closed = file_.Close();
    const std::string error = closed ? std::string() : FileError(path_);
    dotLock_.Release();
    return error;
  }

 private:
  // Writes the entry at the end of the file, or takes back what of it the system took.
  // Where the file ends is kept here rather than asked for before each entry: the locks
  // keep other writers out, and asking for the file's status makes the system give each
  // following write a finer time stamp, which costs it a journal entry per message.
  bool Append(std::string& error) {
    std::size_t written = 0;
    const std::string reason = WriteAtEnd(file_, entry_, written);
    if (reason.empty()) {
      end_ += static_cast<long long>(written);
      return true;
    }
    error = path_ + ": " + reason + TakeBack(end_, written);
    end_ = FileSize(file_);
    return false;
  }

  // Cuts the file back to `start`, where the failed entry began, when what follows is
  // exactly the part of it that was written. Returns what stays wrong, if anything.
  std::string TakeBack(long long start, std::size_t written) {
    if (written == 0) return {};
    const long long size = FileSize(file_);
    const std::string part = "; its first " + std::to_string(written) + " bytes stay in the file";
    if (size != start + static_cast<long long>(written)) return part + " (it changed meanwhile)";
    return CutFileBack(file_, start) ? std::string() : part + " (" + SystemError() + ")";
  }

  std::string path_;
  bool toLineFeeds_;
  std::string lineEnd_;
  bool flush_;
  std::chrono::milliseconds lockWait_;
  std::string date_;
  DotLock dotLock_;
  SystemFile file_;
  bool newName_ = false;       // this split created the file: its name must be made durable
  bool endLineFirst_ = false;  // the file ends in a cut line
  bool unsynced_ = false;
  long long end_ = 0;  // the size of the file, as this split has written it
  std::string entry_;
  unsigned count_ = 0;
};

}  // namespace

std::unique_ptr<MessageStore> MakeMboxStore(std::string file, const StoreSettings& settings) {
  return std::make_unique<MboxStore>(std::move(file), settings);
}

std::string RefuseMboxAmongInputs(const std::string& mbox, const std::vector<std::string>& inputs) {
  const std::optional<FileIdentity> target = IdentityOf(mbox);
  if (!target) return {};
  for (const std::string& input : inputs) {
    // "-" among the inputs is standard input; the mbox "-" is the file of that name.
    if ((input == "-" ? StandardInputIdentity() : IdentityOf(input)) == target) {
      return mbox + ": is also a selected message (" + input + "); split into another mbox";
    }
  }
  return {};
}
