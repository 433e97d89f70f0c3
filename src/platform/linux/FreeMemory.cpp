// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FreeMemory.h"

#include <malloc.h>

// Asks glibc to hand freed heap memory back to the kernel.
void returnFreeMemory()
{
    malloc_trim(0);
}
