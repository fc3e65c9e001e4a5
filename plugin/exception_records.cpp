#include "plugin/exception_records.h"

#include <cxxabi.h>
#include <windows.h>

#include <cstdlib>
#include <exception>

#if defined(__SEH__) || defined(__ARM_EABI_UNWINDER__)
#error "written for the record of the 32-bit mingw runtime: the caught chain and the count"
#endif

// The record as the runtime reads it: the chain of the exceptions caught and not yet
// finished, and the count of those thrown and not yet caught.
struct __cxxabiv1::__cxa_eh_globals {
  __cxxabiv1::__cxa_exception* caughtExceptions;
  unsigned int uncaughtExceptions;
};

namespace {

using __cxxabiv1::__cxa_eh_globals;

// Room for more threads in the module at once than a host runs.
constexpr std::size_t kRecordsPerTable = 256;

struct Entry {
  volatile LONG thread;  // the id of the thread that holds it; 0, which no thread has: free
  __cxa_eh_globals record;
};

struct Table {
  Entry entries[kRecordsPerTable];
  Table* volatile next;  // more room, taken from the heap once every entry is held
};

Table firstTable;

LONG ThisThread() { return static_cast<LONG>(GetCurrentThreadId()); }

Entry* HeldEntry(LONG thread) {
  for (Table* table = &firstTable; table != nullptr; table = table->next) {
    for (Entry& entry : table->entries) {
      if (entry.thread == thread) return &entry;
    }
  }
  return nullptr;
}

Entry* TakeEntry(LONG thread) {
  for (Table* table = &firstTable;; table = table->next) {
    for (Entry& entry : table->entries) {
      if (InterlockedCompareExchange(&entry.thread, thread, 0) == 0) return &entry;
    }
    if (table->next == nullptr) {
      auto* more = static_cast<Table*>(std::calloc(1, sizeof(Table)));
      // As the runtime's own lookup does; only beyond 256 threads in the module at once.
      if (more == nullptr) std::terminate();
      if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&table->next), more,
                                            nullptr) != nullptr) {
        std::free(more);
      }
    }
  }
}

}  // namespace

// The runtime's two lookups of the record, which take the place of its own (the linker
// leaves those out once these are defined).
namespace __cxxabiv1 {

extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept {
  Entry* entry = HeldEntry(ThisThread());
  if (entry == nullptr) entry = TakeEntry(ThisThread());
  return &entry->record;
}

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept { return __cxa_get_globals_fast(); }

}  // namespace __cxxabiv1

void ReleaseThreadExceptionRecord() {
  Entry* entry = HeldEntry(ThisThread());
  if (entry == nullptr) return;
  entry->record = {};
  InterlockedExchange(&entry->thread, 0);
}
