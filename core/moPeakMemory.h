#pragma once

// The most resident memory this process has used so far, in kilobytes
// (VmHWM; 0 where the system does not say).
long long moPeakMemoryKb();
