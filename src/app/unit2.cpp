/*
 * Holds the pointer through which N5Click shows the Help window modally; null until a form is
 * assigned.
 */
#include "app/unit2.h"

TForm2* Form2 = nullptr;

