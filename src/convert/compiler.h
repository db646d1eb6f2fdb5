// Helpers that ask the compiler for what standard C++ cannot say; where the
// compiler knows none of them, each stands for nothing.
#pragma once

#if defined(__GNUC__)
/// Keeps a rare step out of line, so that the registers of the loop around
/// it go to that loop.
#define FOLIO_NOINLINE __attribute__((noinline))
#else
#define FOLIO_NOINLINE
#endif
