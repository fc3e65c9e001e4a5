// Maildir delivery, the way the Maildir convention (and Python's mailbox) has it done:
// - Every message gets a name that no other delivery makes: the time of the split in
//   seconds and microseconds, the process id, a random number, a counter, and the host
//   name with "/" and ":" written as \057 and \072. Neither two splits nor two hosts (or
//   containers with the same process ids) sharing the folder collide, and should a name be
//   taken all the same, the next counter value is tried. Within one split the names differ
//   only in the counter, which is written with all its digits, so readers that sort by
//   name list the posts in the digest's order; a name taken in new/ while its message
//   waited in tmp/ gets "_N" after the counter, which keeps the message in its place.
// - A message is written into tmp/, into a file created new (a name that exists, a symbolic
//   link included, is never opened), mode 0600. It moves into new/ only once its bytes are
//   on the disk, and never over another file: no reader sees half a message, a failed write
//   leaves nothing behind, and a crash leaves at most unfinished files in tmp/.
// - Durability comes in batches. One flush to the disk per message as it is stored, with
//   the file system's journal committed for each, would cost more than all the rest of a
//   big split; so when a batch is full, or the host commits (before it reports success,
//   and at the end), the batch's files are flushed together (the whole file system in one
//   call where the system has one, else one by one), each moved into new/, and new/ itself
//   is flushed. Each file is closed once written, so a batch holds no files open.
// - A full batch is committed on a thread of its own while the split writes the next one,
//   so the split does not wait for the disk; the host's commit waits for it, then commits
//   the rest.
//   Starting each file's writing to the disk as it is stored costs more than it saves.
// - Folders that are missing are created with mode 0700.
#include <chrono>
#include <cstdio>
#include <utility>

#include "stand_in_host/platform/background_task.h"
#include "stand_in_host/platform/file_io.h"
#include "stand_in_host/platform/unique_names.h"
#include "stand_in_host/stores/message_store.h"
#include "stand_in_host/stores/stored_text.h"

namespace {

#ifdef _WIN32
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

// Names tried for one message before the folder is taken to be unusable.
constexpr int kNameAttempts = 1000;

// "Q" and the counter's ten digits, after the name's prefix.
constexpr std::size_t kCounterSize = 11;

// The host name as a part of a Maildir name.
std::string EncodedHostName() {
  std::string encoded;
  for (const char c : HostName()) {
    encoded += c == '/' ? "\\057" : c == ':' ? "\\072" : std::string(1, c);
  }
  return encoded;
}

// What the names of one split's messages begin with.
std::string NamePrefix(bool sameEachRun) {
  if (sameEachRun) return "1000000000.M000000P1R0000000000000000";
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%lld.M%06lldP%luR%016llx",
                static_cast<long long>(now.count() / 1000000),
                static_cast<long long>(now.count() % 1000000), ProcessId(),
                static_cast<unsigned long long>(RandomNumber()));
  return prefix;
}

class MaildirStore : public MessageStore {
 public:
  MaildirStore(std::string directory, const StoreSettings& settings)
      : directory_(std::move(directory)),
        toLineFeeds_(StoresLineFeeds(settings.lineEnds)),
        flush_(settings.flushToDisk),
        batch_(settings.maildirBatch),
        prefix_(NamePrefix(settings.sameNamesEachRun)) {}

  std::string Open() override {
    for (const std::string& sub : {Sub("cur"), Sub("new"), Sub("tmp")}) {
      if (!MakeDirectories(sub)) return FileError(sub);
    }
    return {};
  }

  bool Store(std::string_view message, std::string& where, std::string& error) override {
    std::string name;
    SystemFile file = CreateUniqueFile(name, error);
    if (!file.IsOpen()) return false;
    std::size_t written = 0;
    std::string reason = WriteAtEnd(file, StoredText(message), written);
    if (!file.Close() && reason.empty()) reason = SystemError();
    if (!reason.empty()) {
      error = Temporary(name) + ": " + reason;
      RemoveFile(Temporary(name));
      return false;
    }
    where = InNew(name);
    pending_.push_back(std::move(name));
    if (pending_.size() >= batch_) CommitInBackground();
    return true;
  }

  CommitResult Commit() override {
    flusher_.Wait();
    MoveFlushedBatch();
    Batch last;
    last.names = std::exchange(pending_, {});
    FlushBatch(last);
    MoveBatch(last);
    if (movedSinceNewFlushed_ && flush_ && !SyncDirectory(Sub("new"))) {
      found_.errors.push_back(Sub("new") + ": not flushed to the disk (" + SystemError() +
                              "); the messages moved there may be lost");
    }
    movedSinceNewFlushed_ = false;
    CommitResult result = std::move(found_);
    found_ = {};
    return result;
  }

  std::string Close() override { return {}; }

 private:
  // Messages written into tmp/ and committed together.
  struct Batch {
    std::vector<std::string> names;    // in tmp/
    std::vector<std::string> flushed;  // of those, the ones now on the disk
    CommitResult lost;                 // the others, whose flush failed
  };

  // Flushes the batch written so far on the background thread while the split goes on
  // writing the next into tmp/; the batch before it, flushed meanwhile, is moved into new/
  // first. The moves stay on this thread: moving files out of tmp/ while others are
  // created there makes both wait for the directory.
  void CommitInBackground() {
    flusher_.Wait();
    MoveFlushedBatch();
    flushing_.names = std::exchange(pending_, {});
    flusher_.Start([this] { FlushBatch(flushing_); });
  }

  void MoveFlushedBatch() {
    MoveBatch(flushing_);
    flushing_ = {};
  }

  // Flushes the messages of `batch` to the disk. One flush of the whole file system costs
  // the disk one journal commit for the batch (and makes the moves of the batch before it
  // durable too), where a flush of each file costs one for each. Only where that is not to
  // be had, or it failed, is each file flushed, so that a failure names the messages it
  // concerns. Runs on the background thread: it touches nothing but `batch`.
  void FlushBatch(Batch& batch) {
    if (batch.names.empty()) return;
    const bool allFlushed = !flush_ || SyncFileSystemOf(Sub("tmp"));
    for (std::string& name : batch.names) {
      if (allFlushed || SyncClosedFile(Temporary(name))) {
        batch.flushed.push_back(std::move(name));
      } else {
        Lose(name, SystemError(), batch.lost);
      }
    }
  }

  // Moves the flushed messages of `batch` into new/.
  void MoveBatch(Batch& batch) {
    Add(std::move(batch.lost), found_);
    for (const std::string& name : batch.flushed) MoveIntoNew(name, found_);
    movedSinceNewFlushed_ = movedSinceNewFlushed_ || !batch.flushed.empty();
  }

  static void Add(CommitResult from, CommitResult& into) {
    for (std::string& error : from.errors) into.errors.push_back(std::move(error));
    for (std::string& note : from.notes) into.notes.push_back(std::move(note));
    into.messagesLost += from.messagesLost;
    for (std::string& where : from.lost) into.lost.push_back(std::move(where));
  }

  std::string Sub(const char* sub) const { return directory_ + kSeparator + sub; }
  std::string Temporary(const std::string& name) const { return Sub("tmp") + kSeparator + name; }
  std::string InNew(const std::string& name) const { return Sub("new") + kSeparator + name; }

  std::string NextName() {
    char counter[kCounterSize + 2];
    std::snprintf(counter, sizeof counter, "Q%010u.", ++counter_);
    return prefix_ + counter + hostName_;
  }

  // A new file in tmp/ whose name is free in new/ as well.
  SystemFile CreateUniqueFile(std::string& name, std::string& error) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      name = NextName();
      if (NameExists(InNew(name))) continue;
      bool exists = false;
      SystemFile file = CreateNewFile(Temporary(name), exists);
      if (file.IsOpen()) return file;
      if (!exists) {
        error = FileError(Temporary(name));
        return {};
      }
    }
    error = Sub("tmp") + ": no free name for a message after " + std::to_string(kNameAttempts) +
            " tries";
    return {};
  }

  std::string_view StoredText(std::string_view message) {
    if (!toLineFeeds_) return message;
    converted_.clear();
    AppendStoredText(converted_, message, true, false);
    return converted_;
  }

  // Moves a synced message from tmp/ into new/, under a further name should its own have
  // been taken there meanwhile.
  void MoveIntoNew(const std::string& name, CommitResult& result) {
    std::string target = name;
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
      bool exists = false;
      if (MoveWithoutReplacing(Temporary(name), InNew(target), exists)) {
        if (target != name) {
          result.notes.push_back(InNew(name) + " was taken meanwhile; that message is " +
                                 InNew(target));
        }
        return;
      }
      if (!exists) break;
      target = FurtherName(name, attempt);
    }
    Lose(name, SystemError(), result);
  }

  // Another name for the message named `name`: its counter followed by "_N", which sorts
  // after that counter and before the next, so the message keeps its place in the split.
  std::string FurtherName(const std::string& name, int attempt) const {
    const std::size_t counterEnd = prefix_.size() + kCounterSize;
    return name.substr(0, counterEnd) + "_" + std::to_string(attempt) + name.substr(counterEnd);
  }

  void Lose(const std::string& name, const std::string& reason, CommitResult& result) {
    RemoveFile(Temporary(name));
    result.errors.push_back(InNew(name) + ": not stored after all: " + reason);
    result.lost.push_back(InNew(name));
    ++result.messagesLost;
  }

  std::string directory_;
  bool toLineFeeds_;
  bool flush_;
  std::size_t batch_;  // messages to a batch
  std::string prefix_;
  std::string hostName_ = EncodedHostName();
  unsigned counter_ = 0;
  std::vector<std::string> pending_;  // names in tmp/ of messages written, not yet committed
  std::string converted_;
  Batch flushing_;                     // flushed on the background thread, to be moved next
  CommitResult found_;                 // what the commits found, not yet told
  bool movedSinceNewFlushed_ = false;  // new/ has entries not yet flushed to the disk
  // Last, so that it waits for a flush still running before anything it uses goes.
  BackgroundTask flusher_;
};

}  // namespace

std::unique_ptr<MessageStore> MakeMaildirStore(std::string directory,
                                               const StoreSettings& settings) {
  return std::make_unique<MaildirStore>(std::move(directory), settings);
}
