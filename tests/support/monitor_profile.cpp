/*
 * Installs a colour profile for a scope by writing its file and naming it in the registry, and
 * undoes both at the end.
 */
#include "monitor_profile.h"

namespace tavik_test {

namespace {
constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ICM\\mntr";
constexpr const wchar_t* kName = L"tavik-test-monitor.icm";
}  // namespace

MonitorProfileScope::MonitorProfileScope(const std::vector<std::uint8_t>& profile, HWND told) : told_(told) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  path_ = std::wstring(system) + L"\\spool\\drivers\\color\\" + kName;
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, profile.data(), static_cast<DWORD>(profile.size()), &written, nullptr);
    CloseHandle(file);
  }
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  const DWORD one = 1;
  if (key_) RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  // File and registry value are both in place before the window is told, since it may look the
  // profile up while handling the message.
  Tell();
}

MonitorProfileScope::~MonitorProfileScope() {
  if (key_) {
    // Just the value goes; the key itself stays.
    RegDeleteValueW(key_, kName);
    RegCloseKey(key_);
  }
  DeleteFileW(path_.c_str());
  Tell();
}

void MonitorProfileScope::Tell() const {
  if (!told_) return;
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  // SendMessage returns after the window has handled the change, so the caller need not wait.
  SendMessageW(told_, WM_DISPLAYCHANGE, static_cast<WPARAM>(bits),
               MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

}  // namespace tavik_test
