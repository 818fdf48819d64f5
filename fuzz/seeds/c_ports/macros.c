/* Port enumerations spelled with the file's macros, and the names the language predefines. */
#define T AnalogInputs
#define TE typedef enum
#define ATTR
#define FIRST VIN
#define SELF SELF
typedef enum {MODE_A, MODE_B} Mode; typedef enum {IN1, IN2} T;
TE ATTR { FIRST, SELF, LINE = __LINE__ } DigitalInputs;
#define NAME(kind) kind##Outputs
typedef enum { Q } NAME(Analog);
#if __STDC_VERSION__ >= 201710L && __STDC__ && __STDC_HOSTED__ && !defined(__cplusplus)
#line 100 "renamed.c"
#if __LINE__ == 100
typedef enum <% LED %> DigitalOutputs;
#endif
#endif
#ifdef __GNUC__
#endif
