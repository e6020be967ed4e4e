// The view layer's fixed texts, in one place. The format descriptions and
// the word "All" are English, as the Open dialog shows them.
#pragma once

namespace view::msg {

inline constexpr const wchar_t* UnknownExtension = L"Unknown picture file extension (.%s)";
// A file opened by name whose kind no reader or installed decoder shows.
inline constexpr const wchar_t* NoDecoder = L"Cannot show .%s pictures: no decoder for them is installed";
inline constexpr const wchar_t* NoExtension = L"Cannot show \"%s\": a picture's name ends in the extension of its kind";
inline constexpr const wchar_t* InvalidBitmap = L"Bitmap image is not valid";
inline constexpr const wchar_t* InvalidIcon = L"Icon image is not valid";
inline constexpr const wchar_t* InvalidMetafile = L"Metafile is not valid";
inline constexpr const wchar_t* InvalidPNG = L"PNG image is not valid";
inline constexpr const wchar_t* InvalidGIF = L"GIF image is not valid";
inline constexpr const wchar_t* InvalidTIFF = L"TIFF image is not valid";
// A kind the system's decoders read, by its extension in capitals.
inline constexpr const wchar_t* InvalidSystemKind = L"%s image is not valid";
// A libjpeg error, by its 6b number, and the JPEG kinds' description.
inline constexpr const wchar_t* JPEGErrorText = L"JPEG error #%d";
inline constexpr const wchar_t* JPEGDescription = L"JPEG Image File";

inline constexpr const wchar_t* AllFormats = L"All";
inline constexpr const wchar_t* Metafiles = L"Metafiles";
inline constexpr const wchar_t* EnhancedMetafiles = L"Enhanced Metafiles";
inline constexpr const wchar_t* Icons = L"Icons";
inline constexpr const wchar_t* Bitmaps = L"Bitmaps";
inline constexpr const wchar_t* PNGImages = L"PNG Image File";
inline constexpr const wchar_t* GIFImages = L"GIF Image File";
inline constexpr const wchar_t* TIFFImages = L"TIFF Image File";
inline constexpr const wchar_t* SystemKindImages = L"%s Image File";

}  // namespace view::msg
