// The text of a Xerces-C++ parser (element text, names, attribute values,
// exception messages) as UTF-8: the same bytes for ASCII. A text the
// transcoder refuses reads as empty.
#pragma once

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <string>

namespace QX_KEL {

inline std::string XmlTextUtf8(const XMLCh* text, XMLSize_t length)
{
    if (text == nullptr || length == 0) {
        return std::string();
    }
    try {
        xercesc::TranscodeToStr utf8(text, length, "UTF-8");
        return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    } catch (const xercesc::XMLException&) {
        return std::string();
    }
}

inline std::string XmlTextUtf8(const XMLCh* text)
{
    return text != nullptr ? XmlTextUtf8(text, std::char_traits<XMLCh>::length(text)) : std::string();
}

}  // namespace QX_KEL
