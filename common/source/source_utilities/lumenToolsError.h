// The error object thrown by value across libraries: a severity, a title, an
// error text and detail lines.
//
// The class is exported with default visibility and every virtual function,
// the destructor included, is defined out of line, so its vtable and type
// information are emitted in one object file and a module that carries the
// class exports them; a throw in one library is caught by type in another.
// It is compiled only into the modules that export it (object library
// qx_lumen_error); the others take it from the library that exports it.
#pragma once

#include <list>
#include <string>

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Lumen {

class QX_EXPORT lumenToolsErrorIF {
public:
    // 32 bits wide; any value may come in from another module, and values
    // outside 0 to 4 are clamped to Error.
    enum Severity_Type : int { Information = 0, Warning = 1, Error = 2, Internal = 3, Fatal = 4 };

    virtual const char* GetTitle() = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual Severity_Type GetSeverity() const = 0;
    virtual void SetSeverity(Severity_Type severity) = 0;
    virtual const char* GetErrorText() const = 0;
    virtual void SetErrorText(const char* text) = 0;
    virtual const char* GetDetailedText() = 0;
    virtual void AddDetailedInfo(const char* text) = 0;
    virtual void PushText(const char* text) = 0;
    virtual void Delete() = 0;

protected:
    // Not deleted through the interface; see Delete.
    ~lumenToolsErrorIF() = default;
};

class QX_EXPORT lumenToolsError : public lumenToolsErrorIF {
public:
    lumenToolsError();
    lumenToolsError(const lumenToolsError& other);
    explicit lumenToolsError(Severity_Type severity);
    lumenToolsError(std::string text, Severity_Type severity);
    lumenToolsError(const char* text, Severity_Type severity);
    lumenToolsError(std::string title, std::string text, Severity_Type severity);
    lumenToolsError(const char* title, const char* text, Severity_Type severity);

    // The title; when none is set, the severity's default title becomes it.
    const char* GetTitle() override;
    // Null is ignored; an empty text clears the title.
    void SetTitle(const char* title) override;
    Severity_Type GetSeverity() const override;
    // A value outside 0 to 4 becomes Error.
    void SetSeverity(Severity_Type severity) override;
    const char* GetErrorText() const override;
    void SetErrorText(const char* text) override;
    // The detail lines joined by "\n", built once while the text is empty.
    const char* GetDetailedText() override;
    void AddDetailedInfo(const char* text) override;
    // The current error text becomes a detail line, the given text the error text.
    void PushText(const char* text) override;
    void Delete() override;
    virtual ~lumenToolsError();

    void SetTitle(std::string title);
    void SetErrorText(const std::string& text);
    void AddDetailedInfo(const std::string& text);
    void PushText(const std::string& text);

    lumenToolsError& operator=(const lumenToolsError& other);

    static const char* const DefaultTitle[5];
    static const char* const UnitializedText;

protected:
    virtual void Copy(const lumenToolsError& other);

private:
    static Severity_Type Clamp(Severity_Type severity);

    std::string title_;
    std::string errorText_;
    std::string detailedText_;
    std::list<std::string> detailLines_;
    Severity_Type severity_;
};

}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx
