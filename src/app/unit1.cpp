#include "unit1.h"

#include "browser.h"
#include "image.h"
#include "unit2.h"
#include "unit3.h"

TForm1* Form1 = nullptr;

std::vector<ui::HandlerBinding> TForm1::Handlers() {
  return {
      Handler(L"FileListBox1DblClick", &TForm1::FileListBox1DblClick),
      Handler(L"SetJPEGOptions", &TForm1::SetJPEGOptions),
      Handler(L"FormCreate", &TForm1::FormCreate),
      Handler(L"Open1Click", &TForm1::Open1Click),
      Handler(L"Print1Click", &TForm1::Print1Click),
      Handler(L"PrinterSetup1Click", &TForm1::PrinterSetup1Click),
      Handler(L"Exit1Click", &TForm1::Exit1Click),
      Handler(L"N5Click", &TForm1::N5Click),
      Handler(L"N4Click", &TForm1::N4Click),
  };
}

std::vector<ui::FieldBinding> TForm1::Fields() {
  return {
      Field(L"Panel1", Panel1),
      Field(L"DirectoryListBox1", DirectoryListBox1),
      Field(L"FileListBox1", FileListBox1),
      Field(L"Panel3", Panel3),
      Field(L"DriveComboBox1", DriveComboBox1),
      Field(L"Scale", Scale),
      Field(L"PixelFormat", PixelFormat),
      Field(L"ColorSpace", ColorSpace),
      Field(L"Performance", Performance),
      Field(L"MainMenu1", MainMenu1),
      Field(L"File1", File1),
      Field(L"Open1", Open1),
      Field(L"N1", N1),
      Field(L"Print1", Print1),
      Field(L"PrinterSetup1", PrinterSetup1),
      Field(L"N2", N2),
      Field(L"Exit1", Exit1),
      Field(L"OpenDialog1", OpenDialog1),
      Field(L"PrinterSetupDialog1", PrinterSetupDialog1),
      Field(L"PrintDialog1", PrintDialog1),
      Field(L"ScrollBox1", ScrollBox1),
      Field(L"Image1", Image1),
      Field(L"N3", N3),
      Field(L"N4", N4),
      Field(L"N5", N5),
      Field(L"N6", N6),
      Field(L"Label1", Label1),
  };
}

void TForm1::FormCreate(ui::TObject*) {
  Scale->SetItemIndex(0);
  PixelFormat->SetItemIndex(0);
  ColorSpace->SetItemIndex(0);
  Performance->SetItemIndex(0);
}

void TForm1::LoadPicture(const std::wstring& path) { (void)path; }

void TForm1::FileListBox1DblClick(ui::TObject*) {}

void TForm1::SetJPEGOptions(ui::TObject*) {}

void TForm1::Open1Click(ui::TObject*) { OpenDialog1->Execute(); }

void TForm1::Print1Click(ui::TObject*) {}

void TForm1::PrinterSetup1Click(ui::TObject*) {}

void TForm1::Exit1Click(ui::TObject*) { Close(); }

void TForm1::N5Click(ui::TObject*) { Form2->ShowModal(); }

void TForm1::N4Click(ui::TObject*) { Form3->ShowModal(); }
