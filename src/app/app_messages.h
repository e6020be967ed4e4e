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
// Shift+Del asks before a file is deleted without the Recycle Bin.
inline constexpr const wchar_t* DeleteForGood = L"Удалить файл \"%s\" безвозвратно?";

}  // namespace app::msg
