// The Windows Firewall's class and interface ids, which mingw-w64's uuid library lacks.
#include "core/platform.h"

#include <initguid.h>

#include <netfw.h>
