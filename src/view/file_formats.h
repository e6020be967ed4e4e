// The format table: which file extensions are pictures, what the Open
// dialog calls them and which graphic kind reads them.
#pragma once

#include <string>
#include <vector>

#include "graphic.h"

namespace view {

struct TFileFormat {
  std::wstring extension;  // without the dot, lower case
  std::wstring description;
  const TGraphicClass* kind;
};

class TFileFormatsList {
 public:
  // Appends one entry; the extension is stored lower-cased.
  void Add(const std::wstring& extension, const std::wstring& description, const TGraphicClass* kind);
  // The newest entry for the extension (any case), or nullptr.
  const TGraphicClass* FindExt(const std::wstring& extension) const;
  // The Open dialog's filter and the file list's mask for the entries of
  // kind or a kind derived from it, newest first.
  void BuildFilterStrings(const TGraphicClass& kind, std::wstring& filter, std::wstring& mask) const;
  const std::vector<TFileFormat>& Entries() const { return entries_; }

 private:
  std::vector<TFileFormat> entries_;
};

// The process's table, made on first use with the four built-in formats.
TFileFormatsList& FileFormats();

void RegisterFormat(const std::wstring& extension, const std::wstring& description, const TGraphicClass* kind);
std::wstring BuildOpenFilter(const TGraphicClass& kind);
std::wstring BuildFileMask(const TGraphicClass& kind);
const TGraphicClass* FindKindByExtension(const std::wstring& extension);

// The text after the path's last ".", when no "\" or ":" follows it; else empty.
std::wstring PathExtension(const std::wstring& path);

// The active code page's lower-casing, as the table folds extensions.
std::wstring LowerExtension(std::wstring text);

}  // namespace view
