#pragma once

// The processors this process may run on (its affinity, which taskset and control groups' cpusets set), at least 1:
// what work spread over threads can use, however many the machine has.
unsigned usableProcessors();
