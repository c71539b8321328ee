// The options of an on-chip trace buffer channel and their XML file: the
// table of every option the receiver knows, the option records a file gives,
// the handler that loads and saves a file, and the SAX handler that collects
// the records while a file is parsed.
//
// File layout (what Save writes; the reader takes any layout XML allows, does
// not check the root element's name, and ignores unknown elements):
//     <CHANNEL-SETUP>
//         <VERSION version="1.1.0.0" Copyright="..."></VERSION>
//         <RCVRNAME>ETB</RCVRNAME>
//         <KEY>value</KEY>      one per record, KEY the option's key
//     </CHANNEL-SETUP>
#pragma once

#include <xercesc/sax/HandlerBase.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

// The option ids; eETB_NONE is no option and ends the table.
enum eETBOption : uint32_t {
    eETB_ETBTYPE = 0,
    eETB_ENABLETARGETSYNCHRONIZATION = 1,
    eETB_CIRCULARBUFFER = 2,
    eETB_DSP_STALLCPU = 3,
    eETB_DSP_DBGMHPISTALLS = 4,
    eETB_DSP_ENABLEPC = 5,
    eETB_DSP_ENABLEREAD = 6,
    eETB_DSP_ENABLETIME = 7,
    eETB_DSP_ENABLEWRITE = 8,
    eETB_DSP_TRACERTI = 9,
    eETB_DSP_TRACEEMUHALTS = 10,
    eETB_DSP_EXPORTFRAMESIZE = 11,
    eETB_ARM_TRACECOLLECTION = 12,
    eETB_ARM_STALLCPU = 13,
    eETB_ARM_MONITORCPRT = 14,
    eETB_ARM_NODATATRACEONFIFOFULL = 15,
    eETB_ARM_CYCLEACCURATETRACE = 16,
    eETB_ARM_EXPORTFRAMESIZE = 17,
    eETB_MEMETB_ADDRESS = 18,
    eETB_MEMETB_SIZE = 19,
    eETB_NONE = 20,
};

// Control kinds of the option table.
constexpr uint32_t kControlTwoState = 0;
constexpr uint32_t kControlList = 1;
constexpr uint32_t kControlTwoChoices = 2;
constexpr uint32_t kControlFreeText = 5;
constexpr uint32_t kControlEndOfTable = 6;

// One row of the option table. The receiver itself uses only the id, the
// key and the choices; the flags tell the option dialogues which options a
// core offers and how to group them.
struct OptionDescriptor {
    uint32_t id;
    uint8_t stallOrHalt;
    uint32_t parentId;  // eETB_NONE: none
    const char* key;
    const char* displayName;
    const char* group;
    const char* choices;  // separated by ","; the first is the default
    uint8_t advanced;
    uint32_t controlKind;
    uint8_t arm;
    uint8_t dsp;
    uint8_t list;
};

// The table, in its order; the last row ends it.
constexpr int kOptionTableRows = 21;
extern const OptionDescriptor kOptionTable[kOptionTableRows];

// One option of a list; copies are deep.
struct ChannelOption {
    int id = eETB_NONE;
    int parentId = eETB_NONE;
    std::string key;
    std::string displayName;
    std::vector<std::string> choices;
    uint8_t arm = 0;
    uint8_t dsp = 0;
    int controlKind = 0;
    uint8_t advanced = 0;
    uint8_t list = 0;
    uint8_t stallOrHalt = 0;
    std::string value;
    std::string group;
};

using ChannelOptionList = std::vector<ChannelOption>;

// Collects the option records of a file while it is parsed. It resolves no
// entity: every external entity reads as empty text.
class XMLOptionsHandler : public xercesc::HandlerBase {
public:
    XMLOptionsHandler() = default;

    // After HandlerBase's slots, in this order.
    virtual void ResetCurrentOption() { currentId_ = eETB_NONE; }
    virtual ChannelOptionList GetChannelOptions() const { return options_; }
    // Reorders the records by id (0 to 19), repeats in file order; drops
    // records of any other id.
    virtual void SortOptions();

    bool SawVersionAndReceiverName() const { return versionSeen_ && receiverNameSeen_; }

    xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const name) override;

private:
    ChannelOptionList options_;
    ChannelOption current_;
    uint32_t currentId_ = eETB_NONE;
    // The text of the current element, joined from the pieces the parser
    // delivers; applied when the element ends.
    std::string text_;
    bool inVersion_ = false;
    bool inReceiverName_ = false;
    bool versionSeen_ = false;
    bool receiverNameSeen_ = false;
    unsigned version_[4] = {0, 0, 0, 0};
};

// Loads and saves option files. Failures are thrown as lumenToolsError
// without a title.
class ChannelOptionsHandler {
public:
    ChannelOptionsHandler() = default;
    ChannelOptionsHandler(const ChannelOptionsHandler&) = delete;
    ChannelOptionsHandler& operator=(const ChannelOptionsHandler&) = delete;

    /* 0 */ virtual ~ChannelOptionsHandler() = default;
    // The records of the file sorted by id; the default options for an
    // empty path.
    /* 1 */ virtual ChannelOptionList Load(const std::string& path);
    /* 2 */ virtual void Save(const ChannelOptionList& options, const std::string& path);

    // One record per option of the table, in table order, each with its
    // first choice as the value.
    ChannelOptionList BuildDefaultOptions();

    // The id of the row whose key is exactly the text; eETB_NONE for any
    // other.
    static uint32_t OptionIdFromKey(const std::string& key);
    // The row of the id in the table (the end row included); -1 when none.
    static int FindOptionIndex(uint32_t id);

private:
    ChannelOptionList defaults_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
