// The host's logger, as the libraries of the package that log through it see
// it: the factory tells whether the process's logger is on and hands it out,
// and the logger takes one finished line (WriteText) or one formatted line
// (Write) with a context, a category, a level and a kind. What the numbers
// mean is the caller's affair; the logger records them as given.
#pragma once

#include "platform/export.h"

namespace Logging {

// Where a line comes from, for a logger that sorts lines by their source.
// The package passes none.
class ILoggerContext {
protected:
    ~ILoggerContext() = default;
};

class ILogger {
public:
    // One line made from a printf format and its values.
    virtual void Write(const ILoggerContext* context, int category, int level, int kind, const char* format, ...)
        __attribute__((format(printf, 6, 7))) = 0;
    // One finished line, as given (a line end in it is kept).
    virtual void WriteText(const ILoggerContext* context, int category, int level, int kind, const char* text) = 0;

protected:
    ~ILogger() = default;
};

class LoggerFactory {
public:
    // Whether the process's logger records anything; callers ask before each
    // line, so that a switched-off logger costs them no formatting.
    QX_EXPORT static bool IsCurrentInstanceEnabled();
    // The process's one logger; never null, never destroyed.
    QX_EXPORT static ILogger* Instance();
};

}  // namespace Logging
