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
// Before a turn saved into a JPEG file whose size is not a whole number of
// the blocks the turn moves.
inline constexpr const wchar_t* TrimEdges =
    L"Размер картинки не кратен блокам JPEG, поэтому без потерь её можно повернуть, только обрезав крайние "
    L"блоки (до 15 точек у края). Обрезать края и сохранить поворот?";

// The labels and units of the strip that says what the picture is.
inline constexpr const wchar_t* InfoName = L"Файл:";
inline constexpr const wchar_t* InfoFolder = L"Папка:";
inline constexpr const wchar_t* InfoFileSize = L"Размер файла:";
inline constexpr const wchar_t* InfoKind = L"Тип:";
inline constexpr const wchar_t* InfoPixels = L"Размеры:";
inline constexpr const wchar_t* InfoDecoded = L"декодировано";
inline constexpr const wchar_t* InfoZoom = L"Масштаб:";
inline constexpr const wchar_t* InfoPage = L"Страница:";
inline constexpr const wchar_t* InfoPageOf = L"%d из %d";
inline constexpr const wchar_t* InfoTaken = L"Дата съёмки:";
inline constexpr const wchar_t* InfoCamera = L"Камера:";
inline constexpr const wchar_t* InfoExposure = L"Выдержка:";
inline constexpr const wchar_t* InfoAperture = L"Диафрагма:";
inline constexpr const wchar_t* InfoIso = L"ISO:";
inline constexpr const wchar_t* InfoFocalLength = L"Фокусное расстояние:";
inline constexpr const wchar_t* InfoBytes = L"байт";
inline constexpr const wchar_t* InfoKilobytes = L"КБ";
inline constexpr const wchar_t* InfoMegabytes = L"МБ";
inline constexpr const wchar_t* InfoGigabytes = L"ГБ";
inline constexpr const wchar_t* InfoSeconds = L"с";
inline constexpr const wchar_t* InfoMillimetres = L"мм";

// Shift+Del asks before a file is deleted without the Recycle Bin.
inline constexpr const wchar_t* DeleteForGood = L"Удалить файл \"%s\" безвозвратно?";

// The folder pickers of Edit > copy, move to a folder.
inline constexpr const wchar_t* CopyToFolderTitle = L"Копировать в папку";
inline constexpr const wchar_t* MoveToFolderTitle = L"Переместить в папку";
// Asked before a file of the same name in the folder chosen is replaced.
inline constexpr const wchar_t* ReplaceFile = L"Файл «%s» уже есть в папке «%s».\r\nЗаменить его?";

}  // namespace app::msg
