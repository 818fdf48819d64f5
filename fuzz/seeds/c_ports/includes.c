/* Included files in quotes (each one the source itself when fuzzed), guards, and system headers. */
#ifndef INCLUDES_C
#define INCLUDES_C
#pragma once
#include <stdint.h>
#include "board.h"
#define PORTS "ports.h"
#include PORTS
#import "once.h"
#ifdef WIDE
typedef enum { A, B, C } AnalogInputs;
#elif defined(UINT32_MAX)
typedef enum {
#include "list.def"
} AnalogInputs;
#endif
#endif
