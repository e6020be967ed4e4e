/*
 * Holds the pointer through which N4Click shows the About window modally; null until a form is
 * assigned.
 */
#include "app/unit3.h"

TForm3* Form3 = nullptr;

