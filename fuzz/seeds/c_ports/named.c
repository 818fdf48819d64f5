/* Names AnalogInputs first as a typedef, then as an enum tag. */
typedef enum tag { A } AnalogInputs;
enum AnalogInputs { A };
