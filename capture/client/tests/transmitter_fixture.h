// What the transmitter tests share: a minimal front end with a recording
// data client, and the property file the process's parser reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_exception.h"
#include "front_end.h"
#include "property_parser.h"
#include "qx_testing/temporary_folder.h"
#include "rivo_data_client.h"

namespace CaptureTesting {

// Keeps the records of each write; does nothing else.
class RecordingDataClient : public QX_KEL::RIVO::DataClient {
public:
    void connect(const char*) override {}
    void disconnect() override {}
    void read(QX_KEL::RIVO::RegisterAccess*, int32_t) override {}
    void write(QX_KEL::RIVO::RegisterAccess* records, int32_t count) override
    {
        writes.emplace_back();
        for (int32_t index = 0; index < count; ++index) {
            writes.back().push_back({records[index].access, records[index].address, records[index].value});
        }
    }
    Channel* openChannel(uint32_t, uint32_t, Callback*) override { return nullptr; }
    void closeChannel(Channel*&) override {}

    // Each write's records as {access, address, value}.
    std::vector<std::vector<std::vector<uint32_t>>> writes;
};

// A front end of a number of channels and a data client; it makes no
// channels.
class MinimalFrontEnd : public QX_KEL::RIVO::CLIENT::FrontEnd {
public:
    void setProperty(const char*, const char*) override {}
    void getProperty(const char* name, const char**) override
    {
        throw QX_KEL::RIVO::CLIENT::Exception(__FILE__, __LINE__, QX_KEL::RIVO::CLIENT::Exception::eNAME, name);
    }
    QX_KEL::RIVO::DataClient* dataClient() override { return client; }
    QX_KEL::RIVO::CLIENT::FrontEndChannel* createChannel(const char*, Qx::Kel::Trace::CXmtrBase*, int, int, int,
                                                         const Qx::Kel::Trace::RivoRcvr::ChannelSettings*) override
    {
        return nullptr;
    }
    void releaseChannel(QX_KEL::RIVO::CLIENT::FrontEndChannel*) override {}
    unsigned numChannels() override { return channels; }
    QX_KEL::RIVO::CLIENT::FrontEndChannel* getChannel(unsigned) override { return nullptr; }

    unsigned channels = 0;
    RecordingDataClient recordingClient;
    QX_KEL::RIVO::DataClient* client = &recordingClient;
};

// Holds a use of the process's parser, which has read the property file
// written by WriteProperties.
class TransmitterTest : public ::testing::Test {
protected:
    TransmitterTest() : parser_(QX_KEL::RIVO::CLIENT::GetPropertyParser()) {}
    ~TransmitterTest() override { QX_KEL::RIVO::CLIENT::ReleasePropertyParser(parser_); }

    void WriteProperties(const std::string& content)
    {
        const std::string path = folder_ / "rivo.props";
        QxTesting::WriteFile(path, content);
        parser_->readFile(path.c_str());
    }

    QxTesting::TemporaryFolder folder_;
    QX_KEL::RIVO::CLIENT::PropertyParser_1* parser_;
    MinimalFrontEnd frontEnd_;
};

}  // namespace CaptureTesting
