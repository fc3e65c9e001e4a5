#include "plugin/own_unwind_tables.h"

#include <cstdint>
#include <cstring>

#if defined(__SEH__) || defined(__USING_SJLJ_EXCEPTIONS__)
#error "written for the DWARF-2 unwinder of 32-bit mingw, whose tables are registered at load"
#endif

// The static unwinder's registry (libgcc's unwind-dw2-fde), linked into the module.
extern "C" {
struct UnwindBases {
  void* textBase;
  void* dataBase;
  void* function;
};
const void* _Unwind_Find_FDE(void* pc, UnwindBases* bases);
void __register_frame_info(const void* tables, void* record);
void* __deregister_frame_info(const void* tables);
}

namespace {

// The unwinder's record of one registered table, which it fills and keeps: six words on
// i386, given room to spare.
alignas(void*) unsigned char registration[16 * sizeof(void*)];
const void* registeredTables = nullptr;

std::uint32_t Word(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether the `size` bytes at `start` are the module's unwind tables, read as the unwinder
// reads them: records one after another, each its length and then an id, 0 for a CIE (the
// rules shared by functions, here of version 1 or 3) or, for an FDE (one function's rules),
// the distance back to a CIE of the same tables; a CIE first, and the zero word that the
// start-up code ends them with before the section ends. The section's name is no guide:
// only a stripped link writes ".eh_fram" in its header, an unstripped one a reference into
// the symbol table's strings ("/4"), which are not loaded with the module.
bool HoldsUnwindTables(const unsigned char* start, std::size_t size) {
  constexpr std::size_t kWord = sizeof(std::uint32_t);
  bool sawCie = false;
  for (std::size_t at = 0; at + kWord <= size;) {
    const std::uint32_t length = Word(start + at);
    if (length == 0) return sawCie;
    // Shorter than its id, running past the section, or a 64-bit length (0xffffffff).
    if (length < kWord + 1 || length > size - at - kWord) return false;
    const std::size_t id = Word(start + at + kWord);
    if (id == 0) {
      const unsigned char version = start[at + 2 * kWord];
      if (version != 1 && version != 3) return false;
      sawCie = true;
    } else {
      if (!sawCie || id > at + kWord) return false;
      const std::size_t cie = at + kWord - id;
      if (Word(start + cie + kWord) != 0) return false;
    }
    at += kWord + length;
  }
  return false;
}

// Whether the unwinder linked into the module finds the rules of this function's own code.
bool UnwinderFindsOwnCode() {
  UnwindBases bases;
  void* ownCode = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&UnwinderFindsOwnCode));
  return _Unwind_Find_FDE(ownCode, &bases) != nullptr;
}

}  // namespace

void RegisterOwnUnwindTables(HINSTANCE module) {
  // When the unwinder finds the module's own code, the start-up code registered the tables
  // with it, as it does in most processes.
  if (UnwinderFindsOwnCode()) return;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  constexpr DWORD kDataSection = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if ((section->Characteristics & (kDataSection | IMAGE_SCN_MEM_EXECUTE)) != kDataSection) {
      continue;
    }
    const unsigned char* tables = base + section->VirtualAddress;
    if (!HoldsUnwindTables(tables, section->Misc.VirtualSize)) continue;
    __register_frame_info(tables, registration);
    if (UnwinderFindsOwnCode()) {
      registeredTables = tables;
      return;
    }
    __deregister_frame_info(tables);
  }
}

void DeregisterOwnUnwindTables() {
  if (registeredTables == nullptr) return;
  __deregister_frame_info(registeredTables);
  registeredTables = nullptr;
}
