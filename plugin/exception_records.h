// Each thread's record of the C++ exceptions in flight, kept by the module itself.
//
// The Windows module's C++ runtime allocates a thread's record the first time the thread
// throws or catches, and ends the process when that allocation fails. A thread's first
// exception is often std::bad_alloc, thrown because memory has run out, and any thread of
// the host may call the module, those that ran before it was loaded among them (the
// loader never tells the module of those). So the module defines the runtime's lookup of
// the record itself (exception_records.cpp): each thread takes a record from a table that
// the module holds from its load, and gives it back when the thread ends. Taking one
// allocates nothing unless more threads than the table holds are in the module at once.
// ELF systems keep the record in each thread's own storage, made with the thread.
#pragma once

#ifdef _WIN32
// Gives the ending thread's record back to the table; run when the loader says that a
// thread ends.
void ReleaseThreadExceptionRecord();
#else
inline void ReleaseThreadExceptionRecord() {}
#endif
