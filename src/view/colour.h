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

// The profile Windows gives for the monitor the window is on (through the
// window's device context); empty when there is none or it cannot be read.
std::vector<std::uint8_t> MonitorProfile(HWND window);

}  // namespace view
