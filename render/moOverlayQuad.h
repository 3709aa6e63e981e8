#pragma once

class moMesh;

// The quads the overlay commands draw: clip-space corners (-h, -h), (h, -h),
// (h, h), (-h, h) (h = halfSize) with the texture coordinates given per
// corner, triangles (0, 3, 1) and (1, 3, 2), handed to meshManager.
moMesh* moCreateOverlayQuad(const float (&textureCoordinates)[4][2], float halfSize = 1.0f);
