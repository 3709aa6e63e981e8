// The last fragment of every lit pixel stage: the lit colour becomes the result.
#fragment psFinalFragment
void psFinalFragment(inout PSState s) {
    s.outColor[0] = vec4(s.value[0].rgb, s.diffuse.a);
}
#endfragment
