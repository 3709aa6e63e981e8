#pragma once

class moMesh;

// The two screen quads shared by the post effects and the schemas' stencil
// mask: position (clip space) and one texture set whose coordinates put
// every texel of a screen-sized source on its own pixel's centre. Made on
// first use, kept in meshManager under fixed keys.
struct moScreenQuads {
    // The whole screen.
    static moMesh* full();
    // The full width and the middle three quarters of the height.
    static moMesh* letterbox();
};
