// The one exception of the capture client: a status code from a fixed table,
// a detail text and the source location of the raise point, composed at
// construction into one message ("eCALIBRATE(12) : failed to calibrate
// channel : clock margin too low"). Thrown and caught by value; callers
// branch on the status.
#pragma once

#include <exception>
#include <string>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class Exception : public std::exception {
public:
    enum eStatus {
        eFAIL = 1,
        eVER = 2,
        eALLOC = 3,
        eNULL = 4,
        eNAME = 5,
        eVALUE = 6,
        eFILE = 7,
        eTYPE = 8,
        eSEQUENCE = 9,
        eCONFIG = 10,
        eXMTR = 11,
        eCALIBRATE = 12,
        eOVS = 13,
        eDATASERVER = 14,
        eTARGET = 15,
        eLOAD = 16,
    };

    // A null file or text is kept as an empty one.
    Exception(const char* file, int line, int status, const char* text);
    Exception(const Exception&) = default;
    ~Exception() override;

    // The composed message.
    const char* what() const noexcept override;
    virtual int status() const;
    // The status's name ("eFAIL"; "UNKNOWN" outside the table).
    virtual const char* statusName() const;
    // The status's text ("operation failed"; "unknown status" outside the table).
    virtual const char* statusText() const;
    virtual const char* file() const;
    virtual int line() const;
    // The detail text the thrower gave, empty when none.
    virtual const char* text() const;

private:
    int status_;
    std::string text_;
    std::string message_;
    std::string file_;
    int line_;
};

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
