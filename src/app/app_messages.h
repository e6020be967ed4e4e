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

}  // namespace app::msg
