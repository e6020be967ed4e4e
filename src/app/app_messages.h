// The program's own fixed texts, in one place.
#pragma once

namespace app::msg {

// The application's title, which the error boxes show too.
inline constexpr const wchar_t* Title = L"Tavik";
// The main window's caption while a picture decodes, and once it is shown.
inline constexpr const wchar_t* Loading = L"Tavik - Загруженно %d%%";
inline constexpr const wchar_t* Loaded = L"Tavik - Картинка Загружена";
// After a step to another page of a picture of several.
inline constexpr const wchar_t* PageOf = L"Tavik - Страница %d из %d";

// The folder pickers of Edit > copy, move to a folder.
inline constexpr const wchar_t* CopyToFolderTitle = L"Копировать в папку";
inline constexpr const wchar_t* MoveToFolderTitle = L"Переместить в папку";
// Asked before a file of the same name in the folder chosen is replaced.
inline constexpr const wchar_t* ReplaceFile = L"Файл «%s» уже есть в папке «%s».\r\nЗаменить его?";

}  // namespace app::msg
