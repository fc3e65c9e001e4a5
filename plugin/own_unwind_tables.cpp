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

// The PE section that holds the tables: the linker's ".eh_frame", its name cut to the
// eight bytes a section header has once the module is stripped.
constexpr char kUnwindSectionName[IMAGE_SIZEOF_SHORT_NAME] = {'.', 'e', 'h', '_',
                                                              'f', 'r', 'a', 'm'};

// The unwinder's record of one registered table, which it fills and keeps: six words on
// i386, given room to spare.
alignas(void*) unsigned char registration[16 * sizeof(void*)];
const void* registeredTables = nullptr;

// The start of the module's unwind tables, as its own section headers place them; they
// run to the zero word the start-up code ends them with. Null when there is no such section.
const void* UnwindTablesOf(HINSTANCE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (std::memcmp(section->Name, kUnwindSectionName, IMAGE_SIZEOF_SHORT_NAME) == 0) {
      return base + section->VirtualAddress;
    }
  }
  return nullptr;
}

}  // namespace

void RegisterOwnUnwindTables(HINSTANCE module) {
  // This function's own code has an entry in the tables: when the static unwinder finds
  // it, the start-up code registered the tables with it, as it does in most processes.
  UnwindBases bases;
  void* ownCode =
      reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&RegisterOwnUnwindTables));
  if (_Unwind_Find_FDE(ownCode, &bases) != nullptr) return;
  const void* tables = UnwindTablesOf(module);
  if (tables == nullptr) return;
  __register_frame_info(tables, registration);
  registeredTables = tables;
}

void DeregisterOwnUnwindTables() {
  if (registeredTables == nullptr) return;
  __deregister_frame_info(registeredTables);
  registeredTables = nullptr;
}
