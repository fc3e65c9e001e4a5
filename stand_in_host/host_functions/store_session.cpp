#include "stand_in_host/host_functions/store_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/platform/signals.h"
#include "stand_in_host/stores/message_store.h"

namespace {

bool failed = false;  // a commit or the closing of the store failed

// In front of the path of a message -v printed that is not stored after all.
constexpr char kTakenBack[] = "not stored after all: ";

// The store is opened (its folder made, its locks taken) for the first message stored, not
// before: a split that stores nothing, refused or not a digest, neither waits for another
// program's locks nor leaves a new folder behind. A store that could not be opened is not
// tried again: its locks would be waited for anew with every message.
enum class Opening { kNotYet, kOpen, kFailed };
Opening opening = Opening::kNotYet;
std::string openingError;

void Print(const std::string& line) { std::fprintf(stderr, "tessarune: %s\n", line.c_str()); }

void Commit() {
  HostState& host = Host();
  if (host.store == nullptr) return;
  const CommitResult result = host.store->Commit();
  for (const std::string& note : result.notes) Print(note);
  for (const std::string& error : result.errors) Print(error);
  // -v printed their paths when they were stored: it takes them back where it printed them.
  if (host.verbose) {
    for (const std::string& where : result.lost) std::printf("%s%s\n", kTakenBack, where.c_str());
  }
  host.storesFailed += result.messagesLost;
  if (!result.errors.empty()) failed = true;
}

void CloseFolder() {
  if (const std::string error = Host().store->Close(); !error.empty()) {
    Print(error);
    failed = true;
  }
}

void Release() {
  HostState& host = Host();
  if (host.store == nullptr) return;
  CloseFolder();
  host.store = nullptr;
}

}  // namespace

bool StoreMessage(std::string_view message, std::string& where, std::string& error) {
  MessageStore& store = *Host().store;
  if (opening == Opening::kNotYet) {
    openingError = store.Open();
    opening = openingError.empty() ? Opening::kOpen : Opening::kFailed;
  }
  if (opening == Opening::kFailed) {
    error = openingError;
    return false;
  }
  return store.Store(message, where, error);
}

void CommitBeforeInformationBox() {
  Commit();
  StopIfInterrupted();
}

void ReleaseStoreUntilTheNextMessage() {
  Commit();
  if (opening != Opening::kOpen) return;
  CloseFolder();
  opening = Opening::kNotYet;
}

void StopIfInterrupted() {
  const int signal = StopSignal();
  if (signal == 0) return;
  Commit();
  Release();
  const HostState& host = Host();
  Print("stopped by " + SignalName(signal) + ": " +
        std::to_string(host.storesTried - host.storesFailed) + " messages stored in " +
        host.folderPath);
  std::fflush(stdout);
  std::exit(128 + signal);
}

bool CloseStore() {
  Commit();
  Release();
  StopIfInterrupted();
  return !failed;
}
