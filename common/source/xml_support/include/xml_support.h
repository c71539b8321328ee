// What every reader and writer of the package's XML files shares: the parser's
// texts as 8-bit strings, the escaping of element text, and the Xerces-C++
// platform held for the length of one parse.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <string>
#include <string_view>

XERCES_CPP_NAMESPACE_BEGIN
class AttributeList;
XERCES_CPP_NAMESPACE_END

namespace QX_KEL {

// A parser text (element text, names, attribute values, exception messages)
// as UTF-8: the same bytes for ASCII. Null, and a text with a surrogate out
// of its pair, read as empty. Needs no session of the library.
std::string XmlChToString(const XMLCh* text, XMLSize_t length);
std::string XmlChToString(const XMLCh* text);

// Whether a parser name (null reads as no name) is the element name given.
bool IsElement(const XMLCh* name, std::u16string_view element);

// Reads the "version" attribute of a receiver options file's VERSION element,
// <Major>.<Minor>.<BugFix>.<Patch> in unsigned decimals, into version.
// Answers the text that rejects the file (an element without attributes, a
// version of another form), or "" when the element is sound.
std::string ReadOptionsFileVersion(const XERCES_CPP_NAMESPACE::AttributeList& attributes, unsigned (&version)[4]);

// The text with "&", "<" and ">" written as their entities, so that a value
// written as element text reads back as it was.
std::string XmlEscaped(const std::string& text);

// The Xerces-C++ platform for the life of the object. Initialize and
// Terminate count their calls but are not thread-safe, and every module of a
// process reaches the one library: the process-wide lock of
// Platform::ProcessShared serialises them across modules. The constructor
// passes the library's xercesc::XMLException on when Initialize fails.
class XercesSession {
public:
    XercesSession();
    ~XercesSession();
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

}  // namespace QX_KEL
