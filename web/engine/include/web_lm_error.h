// The web trace service's own error object of lumen's error interface: a
// title, an error text, a detailed text and a severity, kept as given. The
// debug-tools client throws it by value when lumen's interfaces are missing;
// it is copied member by member.
#pragma once

#include <string>

#include "lumenToolsError.h"

class WebLMError : public Qx::Kel::Lumen::lumenToolsErrorIF {
public:
    WebLMError() = default;
    WebLMError(std::string title, std::string errorText, std::string detailedText, Severity_Type severity);
    WebLMError(const WebLMError&) = default;
    WebLMError& operator=(const WebLMError&) = default;
    virtual ~WebLMError();

    const char* GetTitle() override;
    // A null text makes the text empty.
    void SetTitle(const char* title) override;
    // The severity as stored, without any mapping.
    Severity_Type GetSeverity() const override;
    void SetSeverity(Severity_Type severity) override;
    const char* GetErrorText() const override;
    void SetErrorText(const char* text) override;
    const char* GetDetailedText() override;
    // The text becomes the detailed text when that is empty, else its next
    // line.
    void AddDetailedInfo(const char* text) override;
    // The error text becomes the first line of the detailed text, the given
    // text the error text.
    void PushText(const char* text) override;
    // Destroys an object made by new.
    void Delete() override;

private:
    std::string title_;
    std::string errorText_;
    std::string detailedText_;
    Severity_Type severity_ = Error;
};
