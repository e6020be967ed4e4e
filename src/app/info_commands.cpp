// Правка > Сведения о файле: the strip under the picture that says what is
// shown, in the window and in full screen, and the display's accessible
// name. Everything it says was learnt when the picture loaded (the camera's
// facts in the same pass as the orientation), so walking costs no reading.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>

#include "app/app_messages.h"
#include "app/info_panel.h"
#include "app/unit1.h"
#include "ui/format.h"
#include "ui/paths.h"
#include "view/format_table.h"

namespace {

std::wstring Widened(const char* text) {
  std::wstring out;
  for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return out;
}

// A number with up to `places` decimals, a comma before them, no zeros
// trailing.
std::wstring Decimal(double value, int places) {
  long long scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  const long long scaled = std::llround(value * static_cast<double>(scale));
  std::wstring s = std::to_wstring(scaled / scale);
  const long long fraction = scaled % scale;
  if (fraction == 0) return s;
  std::wstring digits = std::to_wstring(fraction);
  digits.insert(0, static_cast<std::size_t>(places) - digits.size(), L'0');
  while (digits.back() == L'0') digits.pop_back();
  return s + L"," + digits;
}

std::wstring TwoDigits(int value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }

std::wstring FileSizeText(unsigned long long bytes) {
  if (bytes < 1024) return std::to_wstring(bytes) + L" " + app::msg::InfoBytes;
  const wchar_t* units[] = {app::msg::InfoKilobytes, app::msg::InfoMegabytes, app::msg::InfoGigabytes};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 2) value /= 1024, ++unit;
  return Decimal(value, value < 10 ? 1 : 0) + L" " + units[unit];
}

// 1/250 s as cameras show it; times that are no such fraction, and long
// ones, in seconds.
std::wstring ExposureText(const formats::ExifRational& r) {
  const double seconds = r.Value();
  if (seconds <= 0) return {};
  if (seconds < 1) {
    const double n = std::round(1 / seconds);
    if (n >= 2 && std::fabs(1 / n - seconds) <= seconds * 0.03)
      return L"1/" + std::to_wstring(static_cast<long long>(n)) + L" " + app::msg::InfoSeconds;
  }
  return Decimal(seconds, 1) + L" " + app::msg::InfoSeconds;
}

// The model alone where it names the maker already ("Canon EOS 5D", "NIKON
// D750" of "NIKON CORPORATION"); else both.
std::wstring CameraText(const formats::ExifFacts& exif) {
  const std::wstring make = Widened(exif.make), model = Widened(exif.model);
  if (make.empty() || model.empty()) return make.empty() ? model : make;
  const std::wstring firstWord = make.substr(0, make.find(L' '));
  if (ui::StartsWithNoCase(model, firstWord)) return model;
  return make + L" " + model;
}

std::wstring DateText(const formats::ExifDateTime& t) {
  return TwoDigits(t.day) + L"." + TwoDigits(t.month) + L"." + std::to_wstring(t.year) + L" " + TwoDigits(t.hour) +
         L":" + TwoDigits(t.minute) + L":" + TwoDigits(t.second);
}

// The window's font has no "×".
std::wstring PixelsText(SIZE size) { return std::to_wstring(size.cx) + L" x " + std::to_wstring(size.cy); }

std::wstring KindText(const std::wstring& path) {
  const std::wstring ext = ui::LowerCase(ui::PathExtension(path));
  const auto& entries = view::FileFormats().Entries();
  // The newest entry wins, as it does for reading.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->extension == ext) return it->description;
  std::wstring upper = ext;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  return upper;
}

}  // namespace

void TForm1::InfoCreate() {
  // Fitted or zoomed, the JPEG scale the display picks is the decoded size.
  ui::TNotifyEvent chosen = Image1->OnScaleChosen;
  Image1->OnScaleChosen = [this, chosen](ui::TObject* sender) {
    if (chosen) chosen(sender);
    InfoRefresh();
  };
}

app::TInfoPanel& TForm1::InfoStrip() {
  if (infoPanel_) return *infoPanel_;
  auto panel = std::make_unique<app::TInfoPanel>();
  infoPanel_ = panel.get();
  InsertComponent(std::move(panel));
  infoPanel_->SetParent(this);
  infoPanel_->SetVisible(false);
  infoPanel_->SetAnchors(ui::akLeft | ui::akRight | ui::akBottom);
  infoPanel_->Source = [this] { return InfoLines(); };
  if (HandleAllocated()) infoPanel_->CreateHandle();
  return *infoPanel_;
}

void TForm1::Info1Click(ui::TObject*) {
  infoWanted_ = !infoWanted_;
  InfoLayOut();
}

void TForm1::InfoPictureChanged() {
  const bool shown = Image1->Picture()->Graphic() != nullptr;
  if (Info1->Enabled() != shown) Info1->SetEnabled(shown);
  // What a screen reader says of the display area: the file shown. The
  // window's text is read as a label's, where "&" marks the access key.
  std::wstring name;
  if (shown)
    for (wchar_t c : ui::NamePart(shownPath_)) {
      name += c;
      if (c == L'&') name += c;
    }
  if (name != accessibleName_ && Image1->HandleAllocated()) SetWindowTextW(Image1->Handle(), name.c_str());
  accessibleName_ = name;
  ++infoPicture_;
  InfoLayOut();
}

void TForm1::InfoRefresh() {
  if (infoPanel_ && infoShown_ > 0) infoPanel_->Invalidate();
}

void TForm1::InfoLayOut() {
  const bool show = infoWanted_ && Image1->Picture()->Graphic() != nullptr;
  if (Info1->Checked() != show) Info1->SetChecked(show);
  if (show == (infoShown_ > 0)) {
    if (show && infoPanel_->Dark() != fullScreen_.on) infoPanel_->SetDark(fullScreen_.on);
    InfoRefresh();
    return;
  }
  app::TInfoPanel& strip = InfoStrip();
  strip.SetDark(fullScreen_.on);
  // The strip takes its height from the bottom of the picture's box, whose
  // bars stay above it; the box keeps to the window's edges as before.
  const RECT b = ScrollBox1->BoundsRect();
  const int width = b.right - b.left, height = b.bottom - b.top;
  if (show) {
    const int stripHeight = std::min(strip.NeededHeight(), height / 2);
    ScrollBox1->SetBounds(b.left, b.top, width, height - stripHeight);
    ScrollBox1->AnchorAtBounds();
    strip.SetBounds(b.left, b.bottom - stripHeight, width, stripHeight);
    strip.AnchorAtBounds();
    strip.SetVisible(true);
    infoShown_ = stripHeight;
  } else {
    strip.SetVisible(false);
    ScrollBox1->SetBounds(b.left, b.top, width, height + infoShown_);
    ScrollBox1->AnchorAtBounds();
    infoShown_ = 0;
  }
}

void TForm1::InfoSetAside() {
  const bool wanted = infoWanted_;
  infoWanted_ = false;
  InfoLayOut();
  infoWanted_ = wanted;
}

std::vector<app::TInfoLine> TForm1::InfoLines() const {
  namespace m = app::msg;
  const view::TGraphic* graphic = Image1->Picture()->Graphic();
  if (!graphic) return {};
  const std::wstring& path = shownPath_;
  const std::wstring name = ui::NamePart(path);
  const std::wstring folder = ui::FolderPart(path);

  std::vector<app::TInfoLine> lines(3);
  lines[0] = {{m::InfoName, name}, {m::InfoFolder, folder}};

  // The facts taken when the file was read, where they were; the system's
  // directory entry otherwise, asked once a picture: no byte of the file
  // is read again.
  if (infoSizeOf_ != infoPicture_) {
    infoSizeOf_ = infoPicture_;
    infoFileSize_ = shownStamp_.size;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!shownStamp_.valid && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
      infoFileSize_ = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  const unsigned long long bytes = infoFileSize_;
  const SIZE full = graphic->FullSize();
  const SIZE decoded{graphic->Width(), graphic->Height()};
  std::wstring pixels = PixelsText(full);
  if (decoded.cx != full.cx || decoded.cy != full.cy)
    pixels += L" (" + std::wstring(m::InfoDecoded) + L" " + PixelsText(decoded) + L")";
  const int shownWidth = Image1->ZoomMode() == view::TZoomMode::ActualSize ? decoded.cx : Image1->Width();
  const std::wstring zoom = full.cx > 0 ? Decimal(100.0 * shownWidth / full.cx, 1) + L"%" : std::wstring();
  lines[1] = {{m::InfoFileSize, FileSizeText(bytes)},
              {m::InfoKind, KindText(path)},
              {m::InfoPixels, pixels},
              {m::InfoZoom, zoom}};
  // A TIFF's pages; an animation's frame changes too often to be named.
  if (graphic->PageCount() > 1 && graphic->FrameDelayMs() == 0)
    lines[1].push_back({m::InfoPage, ui::Format(m::InfoPageOf, {graphic->PageIndex() + 1, graphic->PageCount()})});

  const formats::ExifFacts* exif = graphic->Exif();
  if (!exif || !exif->AnyPhotoFact()) return lines;
  app::TInfoLine& photo = lines[2];
  if (exif->taken.Known()) photo.push_back({m::InfoTaken, DateText(exif->taken)});
  const std::wstring camera = CameraText(*exif);
  if (!camera.empty()) photo.push_back({m::InfoCamera, camera});
  const std::wstring exposure = ExposureText(exif->exposure);
  if (!exposure.empty()) photo.push_back({m::InfoExposure, exposure});
  if (exif->fNumber.Value() > 0) photo.push_back({m::InfoAperture, L"f/" + Decimal(exif->fNumber.Value(), 1)});
  if (exif->iso) photo.push_back({m::InfoIso, std::to_wstring(exif->iso)});
  if (exif->focalLength.Value() > 0)
    photo.push_back({m::InfoFocalLength, Decimal(exif->focalLength.Value(), 1) + L" " + m::InfoMillimetres});
  return lines;
}
