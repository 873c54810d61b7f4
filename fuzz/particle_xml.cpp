// Particle files in XML over arbitrary bytes: random emitters with any
// numbers, curves, masks and links to nothing or to themselves, emitter tables
// and weather with any numbers or none, types nobody knows.
// Loading never fails hard, and the system that loads plays and draws within
// its bounds. Files that select the scripted system are left to that
// system's own tests: their Lua is not what this target looks at.

#include <tinyxml2.h>

#include <cstring>

#include "ParticleFuzz.h"

namespace {

// True when the object's loader would hand the file to the scripted system.
bool IsScripted(const uint8_t* data, size_t size) {
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* ps = document.FirstChildElement();
    if (!ps || std::strcmp(ps->Name(), "ps") != 0) return false;
    const char* type = ps->Attribute("type");
    return !type || std::strcmp(type, "complex") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    particle_fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || IsScripted(data, size)) return 0;
    particle_fuzz::Run(data, size, ".xml");
    return 0;
}
