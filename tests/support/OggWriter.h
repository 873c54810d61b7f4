#pragma once
// Test helper: Ogg Vorbis files made at run time, so that no sound file has to
// be kept in the repository.

#include <string>
#include <vector>

// `seconds` of a signal of `channels` channels at `rate`: a few tones and a
// little noise, like music; the same for the same `seed`. Interleaved, -1 to 1.
std::vector<float> MakeSignal(int channels, long rate, double seconds, unsigned seed = 1);

// The bytes of an Ogg Vorbis file holding `interleaved`. An empty signal gives a
// stream with its headers and no sample. `serial` tells the logical streams of
// a chained file apart.
std::string EncodeOggVorbis(const std::vector<float>& interleaved, int channels, long rate, float quality = 0.1f,
                            int serial = 1);

// MakeSignal encoded.
std::string MakeOggVorbis(int channels, long rate, double seconds, unsigned seed = 1);
