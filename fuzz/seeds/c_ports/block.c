/* A C block: its ports are the enumerations of these four types. */
typedef enum { IN_A, IN_B = 3, IN_C } AnalogInputs;
typedef enum {
    SW, // a switch
    BUTTON,
} DigitalInputs;
typedef enum { V } AnalogOutputs;
typedef enum { LED = 0x10 } DigitalOutputs;
// typedef enum { GONE } AnalogOutputs;
void step(double* in, double* out) { out[V] = in[IN_A] + in[IN_B]; }
