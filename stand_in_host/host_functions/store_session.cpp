#include "stand_in_host/host_functions/store_session.h"

#include <cstdio>
#include <cstdlib>

#include "stand_in_host/host_functions/host_state.h"
#include "stand_in_host/stores/message_store.h"
#include "stand_in_host/platform/signals.h"

namespace {

bool failed = false;  // a commit or the closing of the store failed

void Print(const std::string& line) { std::fprintf(stderr, "tessarune: %s\n", line.c_str()); }

void Commit() {
  HostState& host = Host();
  if (host.store == nullptr) return;
  const CommitResult result = host.store->Commit();
  for (const std::string& note : result.notes) Print(note);
  for (const std::string& error : result.errors) Print(error);
  host.storesFailed += result.messagesLost;
  if (!result.errors.empty()) failed = true;
}

void Release() {
  HostState& host = Host();
  if (host.store == nullptr) return;
  if (const std::string error = host.store->Close(); !error.empty()) {
    Print(error);
    failed = true;
  }
  host.store = nullptr;
}

}  // namespace

bool StoreMessage(std::string_view message, std::string& where, std::string& error) {
  return Host().store->Store(message, where, error);
}

void CommitBeforeInformationBox() {
  Commit();
  StopIfInterrupted();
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
