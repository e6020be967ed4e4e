#include "view/colour.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "ui/handles.h"

namespace view {

namespace {

struct TCached {
  std::vector<std::uint8_t> source;
  formats::ColourLayout in;
  unsigned target;
  std::shared_ptr<const formats::ColourTransform> transform;
};

// A camera's photos share one profile: a few transforms cover a folder.
constexpr std::size_t kCachedTransforms = 4;

struct TColourState {
  std::mutex lock;
  bool on = true;
  std::vector<std::uint8_t> display;
  bool displaySrgb = true;  // the display's profile gives sRGB's colours
  unsigned display_ = 0;  // counts the display's profiles
  std::vector<TCached> cache;  // the latest last, all for the display in force
  // The same number for the same display and switch: a picture converted
  // before the switch went off and on again is still right.
  unsigned Target() const { return display_ * 2 + (on ? 1u : 0u); }
};

TColourState& State() {
  static TColourState state;
  return state;
}

// Profiles are not trusted for their size: a display profile beyond this
// is no display profile.
constexpr std::uint64_t kMaxDisplayProfileBytes = std::uint64_t{64} << 20;

std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path) {
  ui::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > kMaxDisplayProfileBytes)
    return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
    return {};
  return bytes;
}

}  // namespace

bool ColourManaged() {
  TColourState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.on;
}

void SetColourManaged(bool on) {
  TColourState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.on = on;
}

void SetDisplayProfile(std::vector<std::uint8_t> bytes) {
  TColourState& s = State();
  const bool srgb = bytes.empty() || formats::IsSrgbProfile({bytes.data(), bytes.size()});
  std::vector<TCached> old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (bytes == s.display) return;
    s.display = std::move(bytes);
    s.displaySrgb = srgb;
    ++s.display_;
    old.swap(s.cache);
  }
}

unsigned ColourTarget() {
  TColourState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.Target();
}

TColourChoice ColourTransformFor(formats::ByteView source, formats::ColourLayout in) {
  TColourState& s = State();
  std::vector<std::uint8_t> display;
  unsigned target = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    target = s.Target();
    if (!s.on) return {nullptr, target};
    for (const TCached& c : s.cache)
      if (c.target == target && c.in == in && c.source.size() == source.size &&
          (source.size == 0 || std::memcmp(c.source.data(), source.data, source.size) == 0))
        return {c.transform, target};
    display = s.display;
  }
  // Made outside the lock: a profile of tables takes lcms2 some milliseconds.
  std::shared_ptr<const formats::ColourTransform> transform =
      formats::ColourTransform::Make(source, {display.data(), display.size()}, in);
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.Target() == target) {
    if (s.cache.size() == kCachedTransforms) s.cache.erase(s.cache.begin());
    s.cache.push_back({std::vector<std::uint8_t>(source.data, source.data + source.size), in, target, transform});
  }
  return {std::move(transform), target};
}

bool DisplayServes(formats::ByteView device) {
  TColourState& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.on) return true;
    if (s.display.size() == device.size &&
        (device.size == 0 || std::memcmp(s.display.data(), device.data, device.size) == 0))
      return true;
    if (!s.displaySrgb) return false;
  }
  return device.size == 0 || formats::IsSrgbProfile(device);
}

std::shared_ptr<const formats::ColourTransform> ColourTransformInto(formats::ByteView source, formats::ColourLayout in,
                                                                    formats::ByteView device) {
  if (!ColourManaged()) return nullptr;
  return formats::ColourTransform::Make(source, device, in);
}

std::vector<std::uint8_t> MonitorProfile(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return {};
  std::vector<std::uint8_t> profile = DeviceProfile(dc);
  ReleaseDC(window, dc);
  return profile;
}

std::vector<std::uint8_t> DeviceProfile(HDC dc) {
  if (!dc) return {};
  DWORD length = MAX_PATH;
  std::wstring path(length, L'\0');
  BOOL got = GetICMProfileW(dc, &length, path.data());
  if (!got && length > path.size() && length < 32768) {
    path.assign(length, L'\0');
    got = GetICMProfileW(dc, &length, path.data());
  }
  if (!got) return {};
  path.resize(std::wcslen(path.c_str()));
  return ReadWholeFile(path);
}

}  // namespace view
