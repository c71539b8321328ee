#include "lumenToolsError.h"

#include <utility>

namespace Qx {
namespace Kel {
namespace Lumen {

const char* const lumenToolsError::DefaultTitle[5] = {"Information", "Warning", "Error", "Internal", "Fatal"};
const char* const lumenToolsError::UnitializedText = "Uninitialized error text";

lumenToolsError::Severity_Type lumenToolsError::Clamp(Severity_Type severity)
{
    return static_cast<unsigned>(severity) > static_cast<unsigned>(Fatal) ? Error : severity;
}

lumenToolsError::lumenToolsError() : errorText_(UnitializedText), severity_(Error) {}

lumenToolsError::lumenToolsError(const lumenToolsError& other) : lumenToolsErrorIF(), severity_(Error)
{
    Copy(other);
}

lumenToolsError::lumenToolsError(Severity_Type severity) : errorText_(UnitializedText), severity_(Clamp(severity)) {}

lumenToolsError::lumenToolsError(std::string text, Severity_Type severity)
    : errorText_(std::move(text)), severity_(Clamp(severity))
{
}

lumenToolsError::lumenToolsError(const char* text, Severity_Type severity)
    : errorText_(text != nullptr ? text : ""), severity_(Clamp(severity))
{
}

lumenToolsError::lumenToolsError(std::string title, std::string text, Severity_Type severity)
    : title_(std::move(title)), errorText_(std::move(text)), severity_(Clamp(severity))
{
}

lumenToolsError::lumenToolsError(const char* title, const char* text, Severity_Type severity)
    : title_(title != nullptr ? title : ""), errorText_(text != nullptr ? text : ""), severity_(Clamp(severity))
{
}

lumenToolsError::~lumenToolsError() = default;

const char* lumenToolsError::GetTitle()
{
    if (title_.empty()) {
        title_ = DefaultTitle[severity_];
    }
    return title_.c_str();
}

void lumenToolsError::SetTitle(const char* title)
{
    if (title != nullptr) {
        title_ = title;
    }
}

lumenToolsError::Severity_Type lumenToolsError::GetSeverity() const
{
    return severity_;
}

void lumenToolsError::SetSeverity(Severity_Type severity)
{
    severity_ = Clamp(severity);
}

const char* lumenToolsError::GetErrorText() const
{
    return errorText_.c_str();
}

void lumenToolsError::SetErrorText(const char* text)
{
    if (text != nullptr) {
        errorText_ = text;
    }
}

const char* lumenToolsError::GetDetailedText()
{
    if (detailedText_.empty()) {
        bool first = true;
        for (const std::string& line : detailLines_) {
            if (!first) {
                detailedText_ += '\n';
            }
            detailedText_ += line;
            first = false;
        }
    }
    return detailedText_.c_str();
}

void lumenToolsError::AddDetailedInfo(const char* text)
{
    if (text != nullptr) {
        detailLines_.emplace_back(text);
    }
}

void lumenToolsError::PushText(const char* text)
{
    if (text != nullptr) {
        PushText(std::string(text));
    }
}

void lumenToolsError::Delete() {}

void lumenToolsError::SetTitle(std::string title)
{
    title_ = std::move(title);
}

void lumenToolsError::SetErrorText(const std::string& text)
{
    errorText_ = text;
}

void lumenToolsError::AddDetailedInfo(const std::string& text)
{
    detailLines_.push_back(text);
}

void lumenToolsError::PushText(const std::string& text)
{
    detailLines_.push_back(errorText_);
    errorText_ = text;
}

lumenToolsError& lumenToolsError::operator=(const lumenToolsError& other)
{
    Copy(other);
    return *this;
}

void lumenToolsError::Copy(const lumenToolsError& other)
{
    if (&other == this) {
        return;
    }
    // The detailed text stays as it was: it is a cache built on demand.
    title_.clear();
    errorText_.clear();
    detailLines_.clear();
    if (!other.title_.empty()) {
        title_ = other.title_;
    }
    if (!other.errorText_.empty()) {
        errorText_ = other.errorText_;
    }
    severity_ = other.severity_;
    detailLines_.insert(detailLines_.end(), other.detailLines_.begin(), other.detailLines_.end());
}

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx
