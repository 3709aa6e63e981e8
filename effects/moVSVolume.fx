// The volume's ray-cast pass, vertex side: the entry point in the box's
// texture coordinates and the screen position to find the exit point.
#fragment vsVolume
void vsVolume(inout VSState s) {
    s.outTex[0] = s.tex[0];
    s.outTex[7] = s.outPosition;
}
#endfragment
