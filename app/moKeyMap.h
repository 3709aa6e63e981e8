#pragma once

// The Windows virtual-key code of an SDL key code (space 0x20, 'A' 0x41 …),
// or 0 for keys without one.
int virtualKeyFromSdl(int sdlKeycode);
