#pragma once

// What the device presents into: the window's drawable and its buffer swap.
struct moSwapChain {
    virtual void getDrawableSize(int& width, int& height) = 0;
    virtual void swapBuffers() = 0;

    virtual ~moSwapChain() = default;
};
