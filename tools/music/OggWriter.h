#pragma once

#include <string>
#include <vector>

// Encodes interleaved stereo floats as Ogg Vorbis (fixed stream serial, so the
// same samples always give the same bytes). False with a reason on failure.
bool writeOggVorbis(const std::string& path, const std::vector<float>& left,
                    const std::vector<float>& right, int rate, float quality, std::string& reason);
