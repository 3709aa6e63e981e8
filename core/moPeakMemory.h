#pragma once

// The most resident memory this process has used so far, in kilobytes
// (VmHWM; 0 where the system does not say).
long long moPeakMemoryKb();
// The resident memory now, in kilobytes (VmRSS; 0 where the system does not
// say).
long long moResidentMemoryKb();
