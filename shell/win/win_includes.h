#pragma once

// The toolchain's Windows headers, in the order Winsock needs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
