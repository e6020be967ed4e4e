/*
 * Counts the GDI objects this process holds, from the system's own figure or, failing that, by
 * probing indexes 1 to 0xFFFF.
 */
#include "gdi_count.h"

#include <windows.h>

#include <cstdint>

namespace tavik_test {

unsigned long GdiObjectCount() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0) return reported;
  unsigned long count = 0;
  for (std::uintptr_t index = 1; index <= 0xFFFF; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++count;
  }
  return count;
}

}  // namespace tavik_test
