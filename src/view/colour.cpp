/*
 * Keeps the colour switch, the display's profile and a few ready transforms in one record under a
 * lock, and works out which profile a monitor or device context has. A caller passes what
 * MonitorProfile finds to SetDisplayProfile; nothing here installs it by itself. Each change of
 * profile or switch changes the target number, which ColourTransformFor returns with its
 * transform, so a picture converted earlier can be compared with ColourTarget. Profiles are
 * parsed, transforms made and files read with the lock released.
 */
#include "view/colour.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cstring>
#include <mutex>
#include <string>

#include "ui/handles.h"

namespace view {

namespace {

// The source's bytes, the layout and the target together are the key. The transform may be
// nullptr, meaning the numbers are kept, and that answer is cached like any other.
struct TCached {
  std::vector<std::uint8_t> source;
  formats::ColourLayout in;
  unsigned target;
  std::shared_ptr<const formats::ColourTransform> transform;
};

// A camera's photos share one profile: a few transforms cover a folder.
constexpr std::size_t kCachedTransforms = 4;

// Every field is read and written with lock held; Target takes no lock itself and relies on its
// caller for that.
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

// Built on the first call, which the language makes safe between threads and independent of the
// order of static initialisation.
TColourState& State() {
  static TColourState state;
  return state;
}

// Profiles are not trusted for their size: a display profile beyond this
// is no display profile.
constexpr std::uint64_t kMaxDisplayProfileBytes = std::uint64_t{64} << 20;

// All or nothing: a missing, empty, oversized or partly read file gives an empty vector, which
// callers take as no profile.
std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path) {
  ui::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  LARGE_INTEGER size{};
  // The upper bound also keeps the size within the DWORD that ReadFile takes.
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

// Replaces the profile and drops the transforms made for the old one. Setting the same bytes again
// changes nothing, so the target number holds and converted pictures stay valid.
void SetDisplayProfile(std::vector<std::uint8_t> bytes) {
  TColourState& s = State();
  const bool srgb = bytes.empty() || formats::IsSrgbProfile({bytes.data(), bytes.size()});
  // Outlives the lock below, so the old transforms are released after other threads can go on.
  std::vector<TCached> old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (bytes == s.display) return;
    s.display = std::move(bytes);
    s.displaySrgb = srgb;
    // With the switch on, going from display 3 to 4 moves the target from 7 to 9; switching off
    // then gives 8, and on again 9.
    ++s.display_;
    old.swap(s.cache);
  }
}

unsigned ColourTarget() {
  TColourState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.Target();
}

// Looks for a ready transform under the lock, makes one without it when there is none, then takes
// the lock again to store it. Two threads that miss together may each make and store their own.
TColourChoice ColourTransformFor(formats::ByteView source, formats::ColourLayout in) {
  TColourState& s = State();
  std::vector<std::uint8_t> display;
  unsigned target = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    target = s.Target();
    // A switched-off target is even and never enters the cache, yet transforms for the switched-on
    // target stay there for when it returns.
    if (!s.on) return {nullptr, target};
    for (const TCached& c : s.cache)
      if (c.target == target && c.in == in && c.source.size() == source.size &&
          (source.size == 0 || std::memcmp(c.source.data(), source.data, source.size) == 0))
        return {c.transform, target};
    // Copied because SetDisplayProfile may replace the bytes once the lock is released.
    display = s.display;
  }
  // Made outside the lock: a profile of tables takes lcms2 some milliseconds.
  std::shared_ptr<const formats::ColourTransform> transform =
      formats::ColourTransform::Make(source, {display.data(), display.size()}, in);
  std::lock_guard<std::mutex> hold(s.lock);
  // If the profile or switch changed meanwhile, the result is not stored, which keeps the cache to
  // the display in force. The caller still gets it with the old target and can see that it is out
  // of date.
  if (s.Target() == target) {
    // The entry stored first goes: a hit does not move an entry back, so with four held a fifth
    // profile pushes out the oldest even if just used.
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
    // The bytes differ here, so only two profiles that both give sRGB's colours can still agree,
    // and the display's does not.
    if (!s.displaySrgb) return false;
  }
  return device.size == 0 || formats::IsSrgbProfile(device);
}

std::shared_ptr<const formats::ColourTransform> ColourTransformInto(formats::ByteView source, formats::ColourLayout in,
                                                                    formats::ByteView device) {
  if (!ColourManaged()) return nullptr;
  return formats::ColourTransform::Make(source, device, in);
}

namespace {

// mscms's, which mingw-w64 does not declare.
constexpr int kScopeCurrentUser = 1;       // WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER
constexpr int kProfileIcc = 0;             // CPT_ICC
constexpr int kStandardColourMode = 7;     // CPST_STANDARD_DISPLAY_COLOR_MODE
constexpr int kExtendedColourMode = 8;     // CPST_EXTENDED_DISPLAY_COLOR_MODE

std::atomic<DisplayDefaultProfileSource> standIn{nullptr};

// Late Windows 10 and Windows 11 have it; Wine and older Windows do not.
DisplayDefaultProfileSource SystemSource() {
  static const DisplayDefaultProfileSource source = [] {
    // The module is never unloaded, so the function pointer stays valid. A failed lookup is
    // remembered too and not tried again.
    HMODULE mscms = LoadLibraryExW(L"mscms.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!mscms) return DisplayDefaultProfileSource{nullptr};
    return reinterpret_cast<DisplayDefaultProfileSource>(
        reinterpret_cast<void*>(GetProcAddress(mscms, "ColorProfileGetDisplayDefault")));
  }();
  return source;
}

struct TDisplayPath {
  LUID adapter{};
  UINT32 source = 0;
  bool advanced = false;  // advanced colour (HDR) is on
};

// The active display path whose source is the monitor's GDI device.
bool PathOf(HMONITOR monitor, TDisplayPath& found) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return false;
  std::vector<DISPLAYCONFIG_PATH_INFO> paths;
  std::vector<DISPLAYCONFIG_MODE_INFO> modes;
  LONG status = ERROR_INSUFFICIENT_BUFFER;
  // The set of paths can change between asking its size and reading it.
  for (int tries = 0; tries < 3 && status == ERROR_INSUFFICIENT_BUFFER; ++tries) {
    UINT32 pathCount = 0, modeCount = 0;
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return false;
    paths.resize(pathCount);
    modes.resize(modeCount);
    status = QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr);
    // The query writes back how many paths it filled, which may be fewer than there was room for;
    // the loop below must not see the blank rest.
    paths.resize(pathCount);
  }
  if (status != ERROR_SUCCESS) return false;
  for (const DISPLAYCONFIG_PATH_INFO& path : paths) {
    DISPLAYCONFIG_SOURCE_DEVICE_NAME name{};
    name.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    name.header.size = sizeof name;
    name.header.adapterId = path.sourceInfo.adapterId;
    name.header.id = path.sourceInfo.id;
    if (DisplayConfigGetDeviceInfo(&name.header) != ERROR_SUCCESS) continue;
    if (std::wcscmp(name.viewGdiDeviceName, info.szDevice) != 0) continue;
    found.adapter = path.targetInfo.adapterId;
    found.source = path.sourceInfo.id;
    DISPLAYCONFIG_GET_ADVANCED_COLOR_INFO colour{};
    colour.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO;
    colour.header.size = sizeof colour;
    colour.header.adapterId = path.targetInfo.adapterId;
    colour.header.id = path.targetInfo.id;
    // When Windows cannot answer, the display counts as having standard colour.
    found.advanced = DisplayConfigGetDeviceInfo(&colour.header) == ERROR_SUCCESS && colour.advancedColorEnabled;
    return true;
  }
  return false;
}

std::wstring ColourDirectory() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // For a buffer that is too small the call returns the length needed, not 0, so both ends are
  // checked.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(system, length) + L"\\spool\\drivers\\color";
}

// Empty when there is no such default or its file cannot be read.
std::vector<std::uint8_t> DisplayDefaultProfile(HWND window) {
  DisplayDefaultProfileSource source = standIn.load();
  if (!source) source = SystemSource();
  if (!source) return {};
  TDisplayPath path;
  if (!PathOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), path)) return {};
  LPWSTR name = nullptr;
  const HRESULT got = source(kScopeCurrentUser, path.adapter, path.source, kProfileIcc,
                             path.advanced ? kExtendedColourMode : kStandardColourMode, &name);
  if (!name) return {};
  // Copied and freed before the result is examined, so that neither return below leaks the name.
  std::wstring file(name);
  LocalFree(name);
  if (FAILED(got) || file.empty()) return {};
  // A bare file name is looked up in the system's colour folder; one with a backslash is taken as
  // a path already.
  if (file.find(L'\\') == std::wstring::npos) file = ColourDirectory() + L"\\" + file;
  return ReadWholeFile(file);
}

}  // namespace

void SetDisplayDefaultProfileSource(DisplayDefaultProfileSource source) { standIn.store(source); }

std::vector<std::uint8_t> MonitorProfile(HWND window) {
  std::vector<std::uint8_t> byDefault = DisplayDefaultProfile(window);
  if (!byDefault.empty()) return byDefault;
  const ui::WindowDC dc(window);
  return DeviceProfile(dc.Get());
}

std::vector<std::uint8_t> DeviceProfile(HDC dc) {
  if (!dc) return {};
  DWORD length = MAX_PATH;
  std::wstring path(length, L'\0');
  BOOL got = GetICMProfileW(dc, &length, path.data());
  // When the buffer of 260 is too short, length now holds the size required, and one more try is
  // made with it, up to the longest path Windows allows.
  if (!got && length > path.size() && length < 32768) {
    path.assign(length, L'\0');
    got = GetICMProfileW(dc, &length, path.data());
  }
  if (!got) return {};
  // Cuts the string at its terminator, since the buffer is longer than the path.
  path.resize(std::wcslen(path.c_str()));
  return ReadWholeFile(path);
}

}  // namespace view
