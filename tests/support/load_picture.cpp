#include "load_picture.h"

#include "unit1.h"

void LoadPictureAccess::Load(TForm1& form, const std::wstring& path) { form.LoadPicture(path); }
