#include "trace_option_tables.h"

#include <gtest/gtest.h>

#include "trace_testing/option_rows.h"

namespace {

TEST(VantaTraceOptionTable, PinsBufferSizeAndBufferTypeThenTheEndRow)
{
    // Pins and buffer sizes are the connection's own lists; the buffer type
    // offers stop-on-full first.
    TraceTesting::ExpectOptionTable(VantaTraceOptionTable,
                                    {
                                        {1, "Pins", 8, {}},
                                        {2, "Buffer size", 8, {}},
                                        {3, "Trace Buffer Type", 8, {"Stop-on-full", "Circular"}},
                                    });
}

}  // namespace
