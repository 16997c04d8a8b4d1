// The sanitized run's leak check ends clean after the main thread's dynamic TLS block lands 16 bytes past a
// page boundary, where GCC 12's runtime, unless told not to guess (scripts/test), reads the allocator's chunk
// header before the block as the block's range and faults scanning it. Small allocations are taken one after
// another from a run of chunks, so the next one after a chunk ending 16 bytes short of a page lands there.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Held to the end, so the leak check does not report them.
std::array<void *, 4096> held{};
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    auto bump = library ? reinterpret_cast<long (*)()>(dlsym(library, "quorvel_tls_bump")) : nullptr;
    if (!bump) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    // The block holds one long, as small as these: it comes from the same run of chunks.
    bool placed = false;
    for (void *&chunk : held) {
        chunk = std::malloc(sizeof(long));
        if (reinterpret_cast<std::uintptr_t>(chunk) % 4096 == 4096 - 16) {
            placed = true;
            break;
        }
    }
    if (!placed) {
        std::fprintf(stderr, "no small chunk ended 16 bytes short of a page\n");
        return 2;
    }
    return bump() == 1 ? 0 : 2;
}
