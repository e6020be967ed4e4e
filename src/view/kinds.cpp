/*
 * Registers TImage under the name that window descriptions use for it.
 */
#include "view/kinds.h"

#include "ui/form_loader.h"
#include "view/image.h"

namespace view {

void RegisterViewKinds() { ui::RegisterComponentClass<TImage>(L"TImage"); }

}  // namespace view
