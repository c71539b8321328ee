/*
 * Converts and checks what the parser hands over, escapes what is written back, and brackets use
 * of the library with sessions. The text functions keep no state and call nothing that needs the
 * platform up. Sessions share one process-wide mutex, held only while the platform starts or ends,
 * so parses themselves can overlap.
 */
#include "xml_support.h"

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <mutex>

#include "platform/process_shared.h"

namespace QX_KEL {

// Encoded here rather than by the library's transcoder, which exists only
// while the library is initialised: a failed Initialize still has its
// message read.
std::string XmlChToString(const XMLCh* text, XMLSize_t length)
{
    std::string utf8;
    if (text == nullptr) {
        return utf8;
    }
    // Exact for ASCII, one byte a unit; other text makes the string grow.
    utf8.reserve(length);
    for (XMLSize_t index = 0; index < length; ++index) {
        char32_t code = text[index];
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate and the low one after it.
            if (index + 1 == length || text[index + 1] < 0xDC00 || text[index + 1] > 0xDFFF) {
                return std::string();
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the low
            // unit, so the next pass does not meet it as a stray one.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++index] - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return std::string();
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            // The lead byte tells the sequence's length and each later byte carries six bits: E9
            // becomes C3 A9.
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::string XmlChToString(const XMLCh* text)
{
    // The null test comes first because the length is found by reading up to the terminator.
    return text != nullptr ? XmlChToString(text, std::char_traits<XMLCh>::length(text)) : std::string();
}

bool IsElement(const XMLCh* name, std::u16string_view element)
{
    // The whole name must match, case included.
    return name != nullptr && std::u16string_view(name) == element;
}

std::string ReadOptionsFileVersion(const XERCES_CPP_NAMESPACE::AttributeList& attributes, unsigned (&version)[4])
{
    if (attributes.getLength() == 0) {
        return "VERSION tag in xml file is missing version and copyright attributes.";
    }
    for (XMLSize_t index = 0; index < attributes.getLength(); ++index) {
        if (!IsElement(attributes.getName(index), u"version")) {
            continue;
        }
        const std::string value = XmlChToString(attributes.getValue(index));
        // The scan returns how many numbers it stored: "3.10" stores two and is rejected, with
        // those two entries already overwritten.
        if (std::sscanf(value.c_str(), "%u.%u.%u.%u", &version[0], &version[1], &version[2], &version[3]) != 4) {
            return "Invalid version attribute in VERSION tag of xml file: '" + value +
                   "'.\nVersion attribute format should be <Major>.<Minor>.<BugFix>.<Patch>"
                   "'\nWhere Major, Minor, BugFix and Patch are unsigned decimal values.";
        }
    }
    return std::string();
}

// A single pass over the input never revisits its own output, so "<" becomes "&lt;" and not
// "&amp;lt;". Quotes stay as they are, which suits element text but not a quoted attribute value.
std::string XmlEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

XercesSession::XercesSession()
{
    // If Initialize throws, the guard still unlocks and the destructor does not run, so a failed
    // start is not matched by a Terminate.
    const std::lock_guard<std::mutex> guard(Platform::ProcessShared::xercesLock);
    xercesc::XMLPlatformUtils::Initialize();
}

XercesSession::~XercesSession()
{
    // Parser objects made during the session must already be destroyed, since the last Terminate
    // shuts the library down.
    const std::lock_guard<std::mutex> guard(Platform::ProcessShared::xercesLock);
    xercesc::XMLPlatformUtils::Terminate();
}

}  // namespace QX_KEL
