#pragma once

class moAMaterial;

// Whether a material writes the normal-depth image itself (the parallax and
// volume materials, by kind).
bool moWritesItsOwnDepth(const moAMaterial* material);
