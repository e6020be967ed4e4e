/*
 * Hands the path straight to the form's LoadPicture, adding nothing.
 */
#include "load_picture.h"

#include "app/unit1.h"

void LoadPictureAccess::Load(TForm1& form, const std::wstring& path) { form.LoadPicture(path); }
