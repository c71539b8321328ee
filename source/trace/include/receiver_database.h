// The receiver database "trace_server_config.xml": the trace receivers
// installed with the debug tools. A database object lists the receivers whose
// plug-in library is present, so that a receiver it names can be loaded.
#pragma once

#include <xercesc/sax/HandlerBase.hpp>

#include <string>
#include <vector>

namespace EvxTrace {

struct ReceiverEntry_t {
    std::string displayName;
    std::string dllName;
    bool multicore = false;
    // The library file the database found, which a load must take so that
    // what is listed is what loads; empty for "None".
    std::string libraryPath;
};

// A SAX document handler over the database file. Used by one thread at a
// time; the file is read at most once per object.
class ReceiverDatabase_t : public xercesc::HandlerBase {
public:
    ReceiverDatabase_t();
    ~ReceiverDatabase_t() override;

    // The installed receivers in file order: "None" always, any other only
    // when its library file lies in the database's folder. Never throws; a
    // missing or broken file gives what was read before the fault.
    std::vector<ReceiverEntry_t> GetReceivers();

    // The folder of the database and of the receiver libraries: LUMEN_BIN,
    // or when unset the folder of the module that holds this code.
    static std::string Folder();

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* const name) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;

private:
    void initialize();
    void AddRcvr(const ReceiverEntry_t& entry);

    std::string folder_;
    ReceiverEntry_t entry_;
    int currentCode_;
    // The text of the current element, joined from the pieces the parser
    // delivers.
    std::string text_;
    std::vector<ReceiverEntry_t> receivers_;
    bool parsed_ = false;
};

}  // namespace EvxTrace
