/*
 * Maps picture file extensions to graphic classes and builds the Open dialog's texts from the same
 * entries. Searches run from the newest entry back, so a late registration takes an extension over
 * from a built-in one. Registrations, lookups and filters reach the table through FileFormats,
 * which first runs a pending late callback and then returns the one static table. RaiseIfNoKind
 * turns a failed lookup into an error for the user.
 */
#include "view/format_table.h"

#include "ui/exceptions.h"
#include "ui/paths.h"
#include "view/bitmap.h"
#include "view/icon.h"
#include "view/metafile.h"
#include "view/view_messages.h"

namespace view {

void TFileFormatsList::Add(const std::wstring& extension, const std::wstring& description,
                           const TGraphicClass* graphicClass) {
  entries_.push_back({ui::LowerCase(extension), description, graphicClass});
}

const TGraphicClass* TFileFormatsList::FindExt(const std::wstring& extension) const {
  const std::wstring ext = ui::LowerCase(extension);
  if (ext.empty()) return nullptr;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->extension == ext) return it->graphicClass;
  return nullptr;
}

void TFileFormatsList::BuildFilterStrings(const TGraphicClass& graphicClass, std::wstring& filter,
                                          std::wstring& mask) const {
  std::wstring descriptions, patterns;
  int count = 0;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    // An entry with an empty extension would give the pattern "*.", so it is left out; FindExt
    // does not match one either.
    if (!it->graphicClass->InheritsFrom(&graphicClass) || it->extension.empty()) continue;
    if (count != 0) {
      descriptions += L'|';
      patterns += L';';
    }
    descriptions += it->description + L" (*." + it->extension + L")|*." + it->extension;
    patterns += L"*." + it->extension;
    ++count;
  }
  if (count >= 2)
    descriptions = std::wstring(msg::AllFormats) + L" (" + patterns + L")|" + patterns + L"|" + descriptions;
  filter = std::move(descriptions);
  mask = std::move(patterns);
}

namespace {

std::function<void()>& LateFormats() {
  static std::function<void()> late;
  return late;
}

}  // namespace

// There is room for one callback: a second call before the table's next use replaces the first.
void RegisterLateFormats(std::function<void()> registerThem) { LateFormats() = std::move(registerThem); }

TFileFormatsList& FileFormats() {
  if (LateFormats()) {
    // Taken first: registering them uses the table too.
    const std::function<void()> late = std::move(LateFormats());
    // A moved-from std::function may still test as set. Without this, the FileFormats call made
    // while late registers its formats could enter this branch again.
    LateFormats() = nullptr;
    late();
  }
  // When late registers a format, that nested call builds this table, so the built-ins are already
  // in and the late formats land behind them, where the backward search meets them first.
  static TFileFormatsList table = [] {
    TFileFormatsList built;
    built.Add(L"wmf", msg::Metafiles, &TMetafile::Class);
    built.Add(L"emf", msg::EnhancedMetafiles, &TMetafile::Class);
    built.Add(L"ico", msg::Icons, &TIcon::Class);
    built.Add(L"bmp", msg::Bitmaps, &TBitmap::Class);
    return built;
  }();
  return table;
}

void RegisterFormat(const std::wstring& extension, const std::wstring& description, const TGraphicClass* graphicClass) {
  FileFormats().Add(extension, description, graphicClass);
}

std::wstring BuildOpenFilter(const TGraphicClass& graphicClass) {
  std::wstring filter, mask;
  FileFormats().BuildFilterStrings(graphicClass, filter, mask);
  return filter;
}

std::wstring BuildFileMask(const TGraphicClass& graphicClass) {
  std::wstring filter, mask;
  FileFormats().BuildFilterStrings(graphicClass, filter, mask);
  return mask;
}

const TGraphicClass* FindClassByExtension(const std::wstring& extension) {
  return FileFormats().FindExt(extension);
}

void RaiseIfNoKind(const std::wstring& path) {
  const std::wstring ext = ui::PathExtension(path);
  if (FindClassByExtension(ext)) return;
  if (!ext.empty()) throw ui::EInvalidGraphic(msg::NoDecoder, {ui::LowerCase(ext)});
  // With no extension to name, the message names the file: C:\pics\scan gives scan, and a path
  // without separators is used whole.
  const size_t slash = path.find_last_of(L"\\/:");
  throw ui::EInvalidGraphic(msg::NoExtension, {slash == std::wstring::npos ? path : path.substr(slash + 1)});
}

}  // namespace view
