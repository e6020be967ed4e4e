// The format table: which file extensions are pictures, what the Open
// dialog calls them and which graphic class reads them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "view/graphic.h"

namespace view {

struct TFileFormat {
  std::wstring extension;  // without the dot, lower case
  std::wstring description;
  const TGraphicClass* graphicClass;
};

class TFileFormatsList {
 public:
  // Appends one entry; the extension is stored lower-cased.
  void Add(const std::wstring& extension, const std::wstring& description, const TGraphicClass* graphicClass);
  // The newest entry for the extension (any case), or nullptr.
  const TGraphicClass* FindExt(const std::wstring& extension) const;
  // The Open dialog's filter and the file list's mask for the entries of
  // class or a class derived from it, newest first.
  void BuildFilterStrings(const TGraphicClass& graphicClass, std::wstring& filter, std::wstring& mask) const;
  const std::vector<TFileFormat>& Entries() const { return entries_; }

 private:
  std::vector<TFileFormat> entries_;
};

// The process's table, made on first use with the four built-in formats.
// Formats found late are added at its next use.
TFileFormatsList& FileFormats();
// Called once, on the GUI thread, at the table's next use: it registers
// what was looked for meanwhile (on another thread, say).
void RegisterLateFormats(std::function<void()> registerThem);

void RegisterFormat(const std::wstring& extension, const std::wstring& description, const TGraphicClass* graphicClass);
std::wstring BuildOpenFilter(const TGraphicClass& graphicClass);
std::wstring BuildFileMask(const TGraphicClass& graphicClass);
const TGraphicClass* FindClassByExtension(const std::wstring& extension);
// For a file the user names: EInvalidGraphic in one line naming its
// extension when no kind reads it (the file list never offers such a file).
void RaiseIfNoKind(const std::wstring& path);

}  // namespace view
