// Appending to an mbox file, the way procmail and mutt do it:
// - From the first message of a digest to its last the file holds the locks the mail tools
//   take (mbox_lock.h), so no other delivery and no other split is lost or mixed into this
//   one's messages. Between the digests of --each the store is closed, and opened again for
//   the next message: the next digest may be long in coming. Locks that stay held are
//   waited for up to a bound; then the split writes nothing at all.
// - Each message is one entry: "From ADDRESS DATE" (the address of its From: field, the
//   date of the split), its text with mboxrd quoting, and an empty line. The entry is
//   written whole, in one call, straight into the file: a message the host reports stored
//   is in the file. Where the text is stored as it is, the call gathers it from the
//   message itself, in the pieces between the lines quoting changes; only LF line ends
//   make a copy of it. An entry the system takes only in part is cut off again
//   at once; nothing else of the file is ever cut.
// - A file whose last message ends without an empty line (as mutt and dovecot-lda leave
//   it, or cut in a line by a crash) gets the line ends it lacks before the next entry, so
//   that no reader takes that entry for part of the message before it. So does a file that
//   keeps part of an entry the system took only in part, when cutting it off failed.
// - The file is flushed to the disk when the host commits, before it reports success.
#include <algorithm>
#include <ctime>
#include <vector>

#include "stand_in_host/platform/file_io.h"
#include "stand_in_host/platform/terminal_output.h"
#include "stand_in_host/stores/mbox_from_line.h"
#include "stand_in_host/stores/mbox_lock.h"
#include "stand_in_host/stores/message_store.h"
#include "stand_in_host/stores/stored_text.h"

namespace {

// Told when --crlf writes an mbox on a system whose line end is LF.
constexpr char kCrLfNote[] =
    ": stored with CR LF line ends (--crlf), for byte-exact comparison only: mail tools "
    "(formail, nmh, mailutils, s-nail) misread such an mbox";

class MboxStore : public MessageStore {
 public:
  MboxStore(std::string file, const StoreSettings& settings)
      : named_(std::move(file)),
        toLineFeeds_(StoresLineFeeds(settings.lineEnds)),
        crLfAsked_(!toLineFeeds_ && StoresLineFeeds(LineEnds::kSystem)),
        lineEnd_(toLineFeeds_ ? "\n" : "\r\n"),
        flush_(settings.flushToDisk),
        lockWait_(settings.lockWaitMilliseconds),
        date_(AsctimeDate(settings.clock != 0 ? settings.clock : std::time(nullptr))),
        dotLock_(settings.lockTouchMilliseconds > 0
                     ? std::chrono::milliseconds(settings.lockTouchMilliseconds)
                     : kTouchDotLockEvery) {}

  std::string Open() override {
    // A link is followed before anything is locked: the other mail tools lock the file it
    // leads to, under that file's name.
    path_ = FollowLinks(named_);
    const LockDeadline deadline = std::chrono::steady_clock::now() + lockWait_;
    if (std::string error = dotLock_.Take(path_, deadline); !error.empty()) return error;
    newName_ = !NameExists(path_);
    file_ = OpenForAppending(path_);
    if (!file_.IsOpen()) return FileError(path_);
    if (!IsRegularFile(file_)) return path_ + ": not a regular file";
    if (std::string error = TakeWriteLock(file_, path_, deadline); !error.empty()) return error;
    if (!FindTheEnd()) return FileError(path_);
    if (crLfAsked_ && !noted_) Notice(path_ + kCrLfNote);
    noted_ = true;
    return {};
  }

  bool Store(std::string_view message, std::string& where, std::string& error) override {
    BuildEntry(message);
    if (!Append(error)) return false;
    missingLineEnds_ = 0;
    unsynced_ = true;
    where = path_;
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
  // Makes `pieces_` the entry of `message`, in one pass over its text: the From_ line (with
  // the line ends the file lacks before it), the text, and the line ends that end the
  // entry. Where the text is stored as it is, its pieces are the message's own bytes
  // between `head_` and `tail_`; with LF line ends it is copied, and the entry is one piece.
  void BuildEntry(std::string_view message) {
    head_.clear();
    for (int i = 0; i < missingLineEnds_; ++i) head_ += lineEnd_;
    head_ += "From ";
    AppendEnvelopeSender(message, head_);
    head_ += ' ';
    head_ += date_;
    head_ += lineEnd_;
    pieces_.clear();
    if (toLineFeeds_) {
      AppendStoredText(head_, message, true, true);
      AppendEntryEnd(head_.ends_with('\n'), head_);
      pieces_.push_back(head_);
      return;
    }
    pieces_.push_back(head_);
    AppendQuotedPieces(message, pieces_);
    tail_.clear();
    AppendEntryEnd(pieces_.back().ends_with('\n'), tail_);
    pieces_.push_back(tail_);
  }

  // Appends to `into` the line ends that end an entry: the one its text's last line lacks,
  // unless `lastLineEnded` (an empty text has no line to end), and the empty line.
  void AppendEntryEnd(bool lastLineEnded, std::string& into) const {
    if (!lastLineEnded) into += lineEnd_;
    into += lineEnd_;
  }

  // Writes the entry at the end of the file, or takes back what of it the system took.
  // Where the file ends is kept here rather than asked for before each entry: the locks
  // keep other writers out, and asking for the file's status makes the system give each
  // following write a finer time stamp, which costs it a journal entry per message.
  bool Append(std::string& error) {
    std::size_t written = 0;
    const std::string reason = WritePiecesAtEnd(file_, pieces_, written);
    if (reason.empty()) {
      end_ += static_cast<long long>(written);
      return true;
    }
    error = path_ + ": " + reason + TakeBack(end_, written);
    if (!FindTheEnd()) error += "; " + SystemError() + " reading where it ends now";
    return false;
  }

  // Reads where the file ends, and what the next entry needs in front of it so that its
  // From_ line follows an empty line: mbox readers take a From_ line for the start of a
  // message only there. mutt and dovecot-lda end their last message without one, a crash
  // may leave a cut line. The file's last byte is read last: on Windows the next write goes
  // where that read left off.
  bool FindTheEnd() {
    end_ = FileSize(file_);
    if (end_ < 0) return false;
    char tail[3] = {'\n', '\n', '\n'};  // the start of the file is the start of a line
    const long long tailSize = std::min<long long>(end_, 3);
    for (long long i = 0; i < tailSize; ++i) {
      if (!ReadByteAt(file_, end_ - tailSize + i, tail[3 - tailSize + i])) return false;
    }
    const std::string_view last(tail, 3);
    if (last.ends_with("\n\n") || last.ends_with("\n\r\n")) {
      missingLineEnds_ = 0;
    } else {
      missingLineEnds_ = last.ends_with('\n') ? 1 : 2;
    }
    return true;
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

  std::string named_;  // as the user named it
  std::string path_;   // the file itself, once opened
  bool toLineFeeds_;
  bool crLfAsked_;      // CR LF stored where LF is the system's line end
  bool noted_ = false;  // the note on CR LF is told, at the first opening only
  std::string lineEnd_;
  bool flush_;
  std::chrono::milliseconds lockWait_;
  std::string date_;
  DotLock dotLock_;
  SystemFile file_;
  bool newName_ = false;     // this split created the file: its name must be made durable
  int missingLineEnds_ = 0;  // the file's last message lacks them for its empty line: written
                             // before the next entry
  bool unsynced_ = false;
  long long end_ = 0;                     // the size of the file, as this split has written it
  std::string head_;                      // the From_ line, and with LF line ends the text after it
  std::string tail_;                      // the line ends that end the entry
  std::vector<std::string_view> pieces_;  // the entry as it is written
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
