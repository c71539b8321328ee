// The service's lumen error object.
#include "web_lm_error.h"

#include <utility>

namespace {

std::string TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

}  // namespace

WebLMError::WebLMError(std::string title, std::string errorText, std::string detailedText, Severity_Type severity)
    : title_(std::move(title)),
      errorText_(std::move(errorText)),
      detailedText_(std::move(detailedText)),
      severity_(severity)
{
}

WebLMError::~WebLMError() = default;

const char* WebLMError::GetTitle()
{
    return title_.c_str();
}

void WebLMError::SetTitle(const char* title)
{
    title_ = TextOf(title);
}

WebLMError::Severity_Type WebLMError::GetSeverity() const
{
    return severity_;
}

void WebLMError::SetSeverity(Severity_Type severity)
{
    severity_ = severity;
}

const char* WebLMError::GetErrorText() const
{
    return errorText_.c_str();
}

void WebLMError::SetErrorText(const char* text)
{
    errorText_ = TextOf(text);
}

const char* WebLMError::GetDetailedText()
{
    return detailedText_.c_str();
}

void WebLMError::AddDetailedInfo(const char* text)
{
    if (detailedText_.empty()) {
        detailedText_ = TextOf(text);
    } else {
        detailedText_ += '\n' + TextOf(text);
    }
}

void WebLMError::PushText(const char* text)
{
    detailedText_ = errorText_ + '\n' + detailedText_;
    errorText_ = TextOf(text);
}

void WebLMError::Delete()
{
    delete this;
}
