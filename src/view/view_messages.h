// The view layer's fixed texts, in one place. The format descriptions and
// the word "All" are English, as the Open dialog shows them.
#pragma once

namespace view::msg {

inline constexpr const wchar_t* UnknownExtension = L"Unknown picture file extension (.%s)";
inline constexpr const wchar_t* InvalidBitmap = L"Bitmap image is not valid";
inline constexpr const wchar_t* InvalidIcon = L"Icon image is not valid";
inline constexpr const wchar_t* InvalidMetafile = L"Metafile is not valid";
inline constexpr const wchar_t* InvalidPNG = L"PNG image is not valid";
inline constexpr const wchar_t* InvalidGIF = L"GIF image is not valid";
inline constexpr const wchar_t* InvalidTIFF = L"TIFF image is not valid";
// A libjpeg error, by its 6b number, and the JPEG kinds' description.
inline constexpr const wchar_t* JPEGErrorText = L"JPEG error #%d";
inline constexpr const wchar_t* JPEGDescription = L"JPEG Image File";

// EInOutError's texts, by system error code, and for any other code.
struct InOutText {
  unsigned long code;
  const wchar_t* text;
};
inline constexpr InOutText InOutTexts[] = {
    {2, L"File not found"},
    {3, L"Invalid filename"},
    {4, L"Too many open files"},
    {5, L"File access denied"},
    {100, L"Read beyond end of file"},
    {101, L"Disk full"},
    {106, L"Invalid numeric input"},
};
inline constexpr const wchar_t* InOutOther = L"I/O error %d";
// A drive in the drive box: its letter, then its volume label or share.
inline constexpr const wchar_t* DriveEntry = L"%s: %s";
inline constexpr const wchar_t* VolumeLabel = L"[%s]";

inline constexpr const wchar_t* AllFormats = L"All";
inline constexpr const wchar_t* Metafiles = L"Metafiles";
inline constexpr const wchar_t* EnhancedMetafiles = L"Enhanced Metafiles";
inline constexpr const wchar_t* Icons = L"Icons";
inline constexpr const wchar_t* Bitmaps = L"Bitmaps";
// The kinds that came with the imaging component are described in the
// program's own language.
inline constexpr const wchar_t* PNGImages = L"Файл изображения PNG";
inline constexpr const wchar_t* GIFImages = L"Файл изображения GIF";
inline constexpr const wchar_t* TIFFImages = L"Файл изображения TIFF";

}  // namespace view::msg
