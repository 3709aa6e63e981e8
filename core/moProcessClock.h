#pragma once

// Seconds since this process was started (to the system's clock tick, 10 ms
// here): what a user waits from launch, the loading of libraries included.
double moSecondsSinceLaunch();
