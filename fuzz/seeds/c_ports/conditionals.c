/* Ports under conditional compilation, and strings that look like ports. */
static const char* doc = "typedef enum { FAKE } DigitalInputs;";
#if 0
typedef enum { OLD } AnalogInputs;
#elif defined(FAST)
typedef enum { FAST_IN } AnalogInputs;
#else
typedef enum { NEW, /* '}' */ NEWER } AnalogInputs;
#endif
#if 1
typedef enum { LED } DigitalOutputs;
#else
typedef enum { NO_LED } DigitalOutputs;
#endif
