// The native peer of gdb_agent_benchmarks: a process that holds a block of
// 16 MiB (or the size given) filled with every byte value in turn, prints
// "gdb_bench_target: <pid> <address> <size>" and then waits, until it is
// ended, for gdbserver to attach and gdb to read the block.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    std::size_t size = std::size_t{16} << 20;
    if (argc > 2 || (argc == 2 && (size = std::strtoul(argv[1], nullptr, 0)) == 0)) {
        std::fprintf(stderr, "usage: gdb_bench_target [bytes]\n");
        return 2;
    }
    std::vector<uint8_t> block(size);
    for (std::size_t index = 0; index < size; ++index) {
        block[index] = static_cast<uint8_t>(index);
    }
    // Where a Yama policy lets a process trace only its descendants, this
    // lets gdbserver attach without privileges; elsewhere the call fails and
    // attaching needs nothing.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::printf("gdb_bench_target: %d %p %zu\n", static_cast<int>(getpid()), static_cast<void*>(block.data()), size);
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
