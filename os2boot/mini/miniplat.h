// What MINI calls of its platform, in one place: far pointers into segment
// memory, the kernel's FSHELPER helpers, and the kernel's record layouts and
// error numbers. Here they come from our stand-in layers under platform/os2;
// an OS/2 build would put the real far pointers and FSHELPER imports here.
#pragma once
#include "platform/os2/fshelper.h"
#include "platform/os2/kernel.h"
#include "platform/os2/segmem.h"
