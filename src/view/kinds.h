// Makes the view layer's component kinds known to window descriptions.
#pragma once

namespace view {
void RegisterViewKinds();
}
