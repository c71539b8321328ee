/*
 * Pins the text helpers to exact UTF-8 bytes and entities, then holds library sessions nested and
 * from several threads. Both session tests go through one helper that opens a session of its own,
 * parses a document from memory and returns how many elements started, so a platform that is not
 * up during a parse shows as a failure there.
 */
#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "xml_support.h"

namespace {

using QX_KEL::XercesSession;
using QX_KEL::XmlChToString;
using QX_KEL::XmlEscaped;

TEST(XmlChToString, ReadsParserTextAsUtf8)
{
    EXPECT_EQ(XmlChToString(nullptr), "");
    EXPECT_EQ(XmlChToString(u""), "");
    EXPECT_EQ(XmlChToString(u"SWO Trace"), "SWO Trace");
    // One character for each longer encoding: two bytes, three, and four for the last, which
    // arrives as the surrogate pair D83D DE00.
    EXPECT_EQ(XmlChToString(u"caf\u00e9 \u20ac \U0001F600"), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
    // A surrogate out of its pair.
    EXPECT_EQ(XmlChToString(u"a\xd800" u"b"), "");
    // A low surrogate with no high one before it is refused too, and the "a" already converted is
    // dropped with it.
    EXPECT_EQ(XmlChToString(u"a\xdc00"), "");
    // The length form takes that many code units, terminated or not.
    EXPECT_EQ(XmlChToString(u"COMPORT", 3), "COM");
    EXPECT_EQ(XmlChToString(nullptr, 4), "");
}

TEST(XmlEscaped, WritesMarkupCharactersAsEntities)
{
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"Auto", "Auto"},
        {"<&>", "&lt;&amp;&gt;"},
        {"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
        {"\"quoted\" 'text'", "\"quoted\" 'text'"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(XmlEscaped(entry.text), entry.escaped) << entry.text;
    }
}

// Counts the elements of a document.
class ElementCounter : public xercesc::HandlerBase {
public:
    void startElement(const XMLCh* const, xercesc::AttributeList&) override { ++elements; }
    int elements = 0;
};

int CountElements(const char* document)
{
    // Declared first so that it is destroyed last: the parser and the source must be gone before
    // the platform ends.
    XercesSession session;
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document), std::char_traits<char>::length(document),
                                      "test");
    ElementCounter counter;
    xercesc::SAXParser parser;
    parser.setDocumentHandler(&counter);
    parser.parse(source);
    return counter.elements;
}

TEST(XercesSession, NestsAndParsesWhileHeld)
{
    XercesSession outer;
    EXPECT_EQ(CountElements("<a><b/><c/></a>"), 3);
    // The inner session's end leaves the outer one's platform in place.
    EXPECT_EQ(CountElements("<a/>"), 1);
}

// Sessions begin and end on several threads at once, each around a parse.
TEST(XercesSession, ThreadsBeginAndEndSessionsTogether)
{
    std::atomic<int> parsed{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&parsed] {
            for (int round = 0; round < 25; ++round) {
                // Two elements start in this document, so a round counts only when its parse saw
                // both.
                if (CountElements("<CHANNEL-SETUP><RCVRNAME>SWO Trace</RCVRNAME></CHANNEL-SETUP>") == 2) {
                    ++parsed;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads of 25 rounds each, all joined before the count is read.
    EXPECT_EQ(parsed.load(), 100);
}

}  // namespace
