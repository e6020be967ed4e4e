// Makes the browser layer's component kinds known to window descriptions.
#pragma once

namespace browser {
void RegisterBrowserKinds();
}
