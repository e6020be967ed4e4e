/*
 * Keeps one process-wide table that ties file extensions to graphic kinds, and answers lookups and
 * dialog texts from it. Entries are only appended and are read from the back, so a later entry for
 * an extension hides an earlier one without removing it. Extensions are folded to lower case both
 * when stored and when looked up, so a plain comparison is enough. Registration, lookup, filter
 * and mask all reach the table through FileFormats.
 */
#include "file_formats.h"

#include "bitmap.h"
#include "icon.h"
#include "metafile.h"
#include "view_messages.h"

namespace view {

std::wstring LowerExtension(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The kind is kept as a bare pointer that BuildFilterStrings dereferences, so it must not be null
// and must outlive the table.
void TFileFormatsList::Add(const std::wstring& extension, const std::wstring& description,
                           const TGraphicClass* kind) {
  entries_.push_back({LowerExtension(extension), description, kind});
}

const TGraphicClass* TFileFormatsList::FindExt(const std::wstring& extension) const {
  const std::wstring ext = LowerExtension(extension);
  if (ext.empty()) return nullptr;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->extension == ext) return it->kind;
  return nullptr;
}

void TFileFormatsList::BuildFilterStrings(const TGraphicClass& kind, std::wstring& filter,
                                          std::wstring& mask) const {
  std::wstring descriptions, patterns;
  int count = 0;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->kind->InheritsFrom(&kind) || it->extension.empty()) continue;
    if (count != 0) {
      descriptions += L'|';
      patterns += L';';
    }
    descriptions += it->description + L" (*." + it->extension + L")|*." + it->extension;
    patterns += L"*." + it->extension;
    ++count;
  }
  // Two entries, emf and wmf, get a combined line with the pattern *.emf;*.wmf ahead of their own
  // lines; a single entry needs none, and no match leaves both texts empty.
  if (count >= 2)
    descriptions = std::wstring(msg::AllFormats) + L" (" + patterns + L")|" + patterns + L"|" + descriptions;
  filter = std::move(descriptions);
  mask = std::move(patterns);
}

TFileFormatsList& FileFormats() {
  static TFileFormatsList table = [] {
    TFileFormatsList built;
    built.Add(L"wmf", msg::Metafiles, &TMetafile::Kind);
    built.Add(L"emf", msg::EnhancedMetafiles, &TMetafile::Kind);
    built.Add(L"ico", msg::Icons, &TIcon::Kind);
    built.Add(L"bmp", msg::Bitmaps, &TBitmap::Kind);
    return built;
  }();
  return table;
}

void RegisterFormat(const std::wstring& extension, const std::wstring& description, const TGraphicClass* kind) {
  FileFormats().Add(extension, description, kind);
}

std::wstring BuildOpenFilter(const TGraphicClass& kind) {
  std::wstring filter, mask;
  FileFormats().BuildFilterStrings(kind, filter, mask);
  return filter;
}

std::wstring BuildFileMask(const TGraphicClass& kind) {
  std::wstring filter, mask;
  FileFormats().BuildFilterStrings(kind, filter, mask);
  return mask;
}

const TGraphicClass* FindKindByExtension(const std::wstring& extension) {
  return FileFormats().FindExt(extension);
}

std::wstring PathExtension(const std::wstring& path) {
  // Whichever of the three comes last decides: a.b\c stops at the backslash and gives nothing,
  // while a.tar.gz gives gz.
  const std::size_t at = path.find_last_of(L".\\:");
  if (at == std::wstring::npos || path[at] != L'.') return {};
  return path.substr(at + 1);
}

}  // namespace view
