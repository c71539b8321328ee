// Where a target kind's job error numbers start: the job base reports a
// driver code added to the kind's base, which is its base number times a
// thousand (the third generation's kinds: 20 the DSP core, 21 the vector-DSP
// core, 22 the Arm cores, 23 the TallySet2 block, 24 the accelerator thread
// scheduler; the second generation's DSP core has none).
#pragma once

namespace EvxTrace {

constexpr int ScaleByThousand(int n)
{
    return n * 1000;
}

}  // namespace EvxTrace
