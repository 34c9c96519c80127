#pragma once

// Processor features, asked once per process.
bool cpuHasAvx();   // only when the operating system has enabled the YMM state
bool cpuHasSse2();
