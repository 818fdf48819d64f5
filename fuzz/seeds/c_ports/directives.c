/* Ports under the file's own macros, with directives inside an enumeration. */
#ifndef BLOCK_H
#define BLOCK_H
#define REV 0x0102
#define HAS(x) ((x) != 0)
#if (REV >> 8) == 1 && defined(BLOCK_H) ? 'A' == 65 : 1 / 0
typedef enum {
#define LIST(X) \
    X(a) X(n)
#pragma pack(push, 1)
    AIN0, /* spans
             lines */ AIN1
#undef LIST
} AnalogInputs;
%:elif -1 < 0u || ~0 >> 64
typedef enum { OLD } AnalogInputs;
#endif
#if 0
it's skipped: #if (((
#endif
#endif
