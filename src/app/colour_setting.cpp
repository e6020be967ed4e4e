// The main window's part in colour management: the View menu's switch,
// and the profile of the monitor the window is on.
#include "app/unit1.h"
#include "view/colour.h"

void TForm1::ColourManagement1Click(ui::TObject*) {
  ColourManagement1->SetChecked(!ColourManagement1->Checked());
  view::SetColourManaged(ColourManagement1->Checked());
  ColourTargetChanged();
}

void TForm1::DisplayMaybeMoved(bool settingsChanged) {
  if (!HandleAllocated()) return;
  const HMONITOR monitor = MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST);
  if (monitor == colourMonitor_ && !settingsChanged) return;
  colourMonitor_ = monitor;
  const unsigned before = view::ColourTarget();
  view::SetDisplayProfile(view::MonitorProfile(Handle()));
  if (view::ColourTarget() != before) ColourTargetChanged();
}

void TForm1::ColourTargetChanged() {
  if (view::TGraphic* graphic = Image1->Picture()->Graphic()) graphic->ColourChanged();
  ReadAheadSettingsChanged();
}
