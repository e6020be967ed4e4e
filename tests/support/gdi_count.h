// How many GDI objects the process holds, for leak tests and soaks.
#pragma once

namespace tavik_test {

// GetGuiResources where the system answers it. Wine answers 0, so there the
// live objects of its handle table are counted instead: GetObjectType takes
// an index into that table without the handle's generation bits.
unsigned long GdiObjectCount();

}  // namespace tavik_test
