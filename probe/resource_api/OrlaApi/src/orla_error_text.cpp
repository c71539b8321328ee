#include "orla_error_text.h"

#include <cstdio>
#include <cstring>

namespace Orla {

namespace {

// One for the module: the exported API hands out pointers into it.
char errorText[kErrorTextBytes];

}  // namespace

const char* ComposeErrorText(const char* name, const char* message)
{
    std::snprintf(errorText, sizeof errorText, "%s %s", name, message);
    return errorText;
}

KeptErrorText::KeptErrorText()
{
    std::memcpy(kept_, errorText, sizeof kept_);
}

KeptErrorText::~KeptErrorText()
{
    std::memcpy(errorText, kept_, sizeof kept_);
}

}  // namespace Orla
