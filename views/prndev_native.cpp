// Without a window system there is no printer: jobs run on devices that the
// caller makes.
#include "views/prndev.h"

PrintDevice *PRNopenDefaultPrinter() { return nullptr; }
