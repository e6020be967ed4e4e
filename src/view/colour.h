// Colour management of the pictures shown: the switch, the profile of
// the display the main window is on, and the transforms from pictures'
// profiles into it. Safe from any thread: the read-ahead converts on its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/colour_profile.h"

namespace view {

// View > "Управление цветом": on at start.
bool ColourManaged();
void SetColourManaged(bool on);

// The display's ICC profile; empty for sRGB.
void SetDisplayProfile(std::vector<std::uint8_t> bytes);

// What pixels are converted into now: changes with the switch and with
// the display's profile, so a picture converted for another can tell.
unsigned ColourTarget();

// A transform and the target it converts into.
struct TColourChoice {
  std::shared_ptr<const formats::ColourTransform> transform;  // nullptr: keep the numbers
  unsigned target = 0;
};
// For pixels of the layout whose profile is source (empty: none). Made
// once for each profile and target and shared.
TColourChoice ColourTransformFor(formats::ByteView source, formats::ColourLayout in);

// Pictures for a device other than the display (a printer), whose
// profile is device (empty: sRGB). Whether what is converted for the
// display is already right for it: the switch is off, both give sRGB's
// colours, or they are the same profile.
bool DisplayServes(formats::ByteView device);
// The transform into the device's profile; nullptr: keep the numbers
// (the switch is off, or nothing would change). Not shared: made for one use.
std::shared_ptr<const formats::ColourTransform> ColourTransformInto(formats::ByteView source, formats::ColourLayout in,
                                                                    formats::ByteView device);

// The profile Windows gives for the monitor the window is on: the display's
// default (advanced colour's, where Windows has it), else the window's
// device context's; empty when there is none or it cannot be read.
std::vector<std::uint8_t> MonitorProfile(HWND window);

// What asks Windows for a display's default profile: mscms's
// ColorProfileGetDisplayDefault's arguments (scope, the target's adapter,
// the source's id, profile type, subtype, the name, freed with LocalFree).
using DisplayDefaultProfileSource = HRESULT(WINAPI*)(int scope, LUID adapter, UINT32 source, int type, int subtype,
                                                     LPWSTR* name);
// Stands in for mscms's (tests); nullptr: the system's, where it has one.
void SetDisplayDefaultProfileSource(DisplayDefaultProfileSource source);
// The same for any device context: a printer's.
std::vector<std::uint8_t> DeviceProfile(HDC dc);

}  // namespace view
