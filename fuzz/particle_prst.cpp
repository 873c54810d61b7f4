// Binary particle-system files (".prst") over arbitrary bytes: cut, hostile
// counts, emitters linked into themselves. Loading never fails hard, and the
// system that loads plays and draws within its bounds.

#include "ParticleFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    particle_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    particle_fuzz::Run(data, size, ".prst");
    return 0;
}
