// The vision accelerator API's one buffer of composed error texts: a
// failing register access leaves "<register name> <message>" there, and
// the error out-parameter points at it. Each text replaces the one before;
// the caller reads it before its next call.
#pragma once

#include <cstddef>

namespace Orla {

constexpr std::size_t kErrorTextBytes = 256;

// Writes "<name> <message>" into the buffer, cut to kErrorTextBytes - 1
// characters; the buffer.
const char* ComposeErrorText(const char* name, const char* message);

// Keeps the buffer's text while accesses whose own texts are dropped run,
// and puts it back when it goes.
class KeptErrorText {
public:
    KeptErrorText();
    ~KeptErrorText();
    KeptErrorText(const KeptErrorText&) = delete;
    KeptErrorText& operator=(const KeptErrorText&) = delete;

private:
    char kept_[kErrorTextBytes];
};

}  // namespace Orla
