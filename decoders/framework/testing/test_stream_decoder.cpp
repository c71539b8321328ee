// TestStreamDecoder: a decoder library of the framework over the test
// decoder library, for tests that drive a decoder through its exports.
#include "decoder_testing/sample_manager_script.h"
#include "platform/export.h"

// Test control: the script of this module's sample managers.
QX_EXPORT_C DecoderTesting::SampleManagerScript* TestStreamDecoder_Script()
{
    return &DecoderTesting::TestDecoderScript();
}
