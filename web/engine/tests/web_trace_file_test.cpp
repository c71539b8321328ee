// Trace data files of the engine over a tree whose PipeFactory.so is the
// double: a live trace saved and read back field by field and reopened as a
// file trace with the same rows, the file's byte layout, the saves that
// write nothing, the header reader's refusals over the fixtures of
// make_tdf_fixtures.py, the use-case section's reads, and the file dialog
// for a program file that is gone.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "engine_testing.h"
#include "qx_testing/temporary_folder.h"
#include "trace_app.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using ConfigManagerTesting::TraceLogCapture;

constexpr const char* kCpu = "vell2/Armv8a_0";
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";
const std::filesystem::path kFixtures = QX_TDF_FIXTURES;

// The stream operator of jsoncpp throws on malformed text, so a mistyped literal ends the test
// instead of passing as null. Texts that are valid but no object, such as "[1]" and "null", come
// through and serve as bad input below.
Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    std::istringstream stream(text);
    stream >> value;
    return value;
}

// Values compared as their text: a number read back is unsigned, one parsed
// signed.
std::string Text(const Json::Value& value)
{
    // Members are written sorted by name, so the order in which a literal lists them does not
    // matter to a comparison.
    return value.toStyledString();
}

// Each test starts from one CPU with a program file, one receiver, three columns and three rows,
// all held by the double. Live() makes a trace from these, FromFile() reopens a saved one, and
// Rows() turns either into text so that the two can be compared.
class TraceFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        engine_ = EngineTesting::Engine(kTreeBase);
        // A fatal failure in SetUp keeps the test body from running, so the tests use engine_
        // without checking it.
        ASSERT_NE(engine_, nullptr);
        QxTesting::WriteFile(program_, "program image");
        pipe_.SetCpuInfo(kCpu, 810, 5);
        pipe_.SetCpuFamily(kCpu, 2, 1);
        // Last: the two above add the CPU without its program file.
        pipe_.AddCpu(kCpu, program_);
        pipe_.AddReceiver("ETB");
        pipe_.AddColumn("Index", 1, 32, false);
        pipe_.AddColumn("Next", 2, 64, false);
        pipe_.AddColumn("Text", 3, 0, true);
        // One line a row, its cells split by "|", each as column number from 0 and value.
        // "0=2|2=second" sets Index and Text and leaves Next without a value, so that cell is
        // invalid and Rows() skips it.
        pipe_.SetRows("0=1|1=0x100|2=first\n0=2|2=second\n1=3\n");
    }
    void TearDown() override
    {
        // A test may have ended some of its operations itself, so a handle that is no longer known
        // is passed over.
        for (int handle : handles_) {
            if (WebOperation::FindHandle(handle) != nullptr) {
                Locked([&](WebLumenTools& engine) { return engine.DestroyTrace(handle); });
            }
        }
        // The next test's double starts without a factory: the engine lets
        // go of this one.
        CTraceApp::ReleaseAll();
    }

    // Runs the call with the engine's lock held from start to end. The lock is a boost::mutex,
    // which is not recursive: a call that used Locked() again would wait for itself.
    template <typename Call>
    int Locked(const Call& call)
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        return call(*engine_);
    }

    // A trace operation of kCpu with its live trace.
    int Live()
    {
        // The record is filled by hand rather than through CreateOperation; kind and name have to
        // be set before CreateTrace. The handle is noted first, so TearDown deals with it even
        // when CreateTrace fails.
        const int handle = WebOperation::CreateHandle();
        handles_.push_back(handle);
        WebOperation& record = *WebOperation::FindHandle(handle);
        record.kind = WebOperation::kTrace;
        record.name = kCpu;
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0) << engine_->LastError();
        return handle;
    }

    // A trace-data-file operation of the file and its CreateTrace result;
    // the error text in error.
    int FromFile(const std::string& path, int& handle, std::string& error)
    {
        // Creating the operation, creating its trace and copying the error text happen under one
        // hold of the lock, so no other call under it can replace the text in between.
        const int result = Locked([&](WebLumenTools& engine) {
            EXPECT_EQ(engine.CreateOperation(1, path, handle, WebOperation::kTraceDataFile), 0);
            const int created = engine.CreateTrace(handle);
            error = engine.LastError();
            return created;
        });
        // Noted also when CreateTrace was refused: the operation is still there then, and tests
        // look at its traceApp.
        handles_.push_back(handle);
        return result;
    }

    // Every row of the operation's decoder, one cell a word "index=value".
    std::vector<std::string> Rows(int handle)
    {
        CTraceApp& app = *WebOperation::FindHandle(handle)->traceApp;
        std::vector<std::string> names;
        // Room for exactly the three columns that SetUp gives the double. A test with more columns
        // would need larger arrays here.
        int sizes[3] = {};
        std::uint8_t texts[3] = {};
        std::uint32_t offsets[3] = {};
        int kinds[3] = {};
        EXPECT_EQ(app.DecoderColumnCount(), 3u);
        app.SetupColumns(names, sizes, texts, offsets, kinds);
        // The row width is taken after SetupColumns has laid the columns out. The buffers hold 100
        // rows, the number asked of the decoder below, and one validity byte a row is enough for
        // three columns.
        std::vector<std::uint8_t> data(100 * app.m_totalColumnBytes);
        std::vector<std::uint8_t> valid(100);
        std::vector<Qx::Kel::Trace::TracePosition> positions(100);
        const std::uint32_t rows =
            app.DecodeTraceData(0, 0, {}, 100, data.data(), valid.data(), positions.data());
        // Fetched after the decoding, since the text cells of the decoded rows point into this
        // table.
        const std::string strings = app.GetStrings();
        std::vector<std::string> lines;
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::string line;
            const std::uint8_t* row = data.data() + r * app.m_totalColumnBytes;
            for (int c = 0; c < 3; ++c) {
                // Bit c of the row's byte tells whether column c has a value; the shift binds
                // tighter than the "&". The row "0=2|2=second" has bits 0 and 2 set, so Next is
                // left out of its line.
                if ((valid[r] >> c & 1) == 0) {
                    continue;
                }
                std::uint64_t value = 0;
                // Cells are little-endian, so the bytes are taken from the highest down: 00 01
                // followed by zeros gives 256.
                for (int b = sizes[c]; b-- > 0;) {
                    value = value << 8 | row[offsets[c] + b];
                }
                // A text cell holds an offset into the string table in its low 32 bits and the
                // length above them. With a table "firstsecond", offset 5 and length 6 would give
                // "second".
                line += " " + names[c] + "=" +
                        (texts[c] != 0 ? strings.substr(value & 0xFFFFFFFF, value >> 32) : std::to_string(value));
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The double outlives the engine's use of it: TearDown releases the traces before any member
    // is destroyed.
    PipeFactoryDouble pipe_;
    WebLumenTools* engine_ = nullptr;
    std::vector<int> handles_;
    QxTesting::TemporaryFolder folder_;
    // Declared after folder_, from which it is built.
    const std::string program_ = (folder_ / "loop.bin");
};

// The rows of SetUp as Rows() words them: a blank before each cell, 0x100 in decimal, cells
// without a value left out.
const std::vector<std::string> kRows = {" Index=1 Next=256 Text=first", " Index=2 Text=second", " Next=3"};

// The modification time cut to 32 bits, the form in which m_programFileTime is compared with it.
std::uint32_t LowTime(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return static_cast<std::uint32_t>(status.st_mtime);
}

TEST_F(TraceFiles, ASavedTraceReadsBackFieldByFieldAndReopensWithItsRows)
{
    struct Case {
        const char* name;
        const char* info;
        // False removes the program file between the start of the live trace and the save; the
        // time read back is then 0, while the path is still kept.
        bool programThere;
        // As given to the double's SetTraceKind; 1 is the system trace, whose clock frequency is
        // not read back.
        int traceKind;
        const char* expectedInfo;
    };
    // Core texts that are absent come back as empty ones, so the section has its four members
    // whatever was given. A deviceId of 4294967295 is the largest 32-bit value and has to survive
    // unsigned.
    const Case cases[] = {
        {"every member", R"({"deviceId":7,"coreType":"Armv8a","coreName":"vell2/Armv8a_0","useCases":["Program Flow","Code Coverage"]})",
         true, 0, R"({"coreName":"vell2/Armv8a_0","coreType":"Armv8a","deviceId":7,"useCases":["Program Flow","Code Coverage"]})"},
        {"no core texts, no use cases", R"({"deviceId":4294967295,"useCases":[]})", true, 0,
         R"({"coreName":"","coreType":"","deviceId":4294967295,"useCases":[]})"},
        {"program file gone", R"({"deviceId":1,"useCases":["a"]})", false, 0,
         R"({"coreName":"","coreType":"","deviceId":1,"useCases":["a"]})"},
        {"system trace", R"({"deviceId":2,"useCases":[]})", true, 1,
         R"({"coreName":"","coreType":"","deviceId":2,"useCases":[]})"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipe_.SetTraceKind(kCpu, c.traceKind);
        const int live = Live();
        CTraceApp& app = *WebOperation::FindHandle(live)->traceApp;
        app.m_sourcePath = "/sources/loop";
        app.m_clockFrequency = 125e6;
        const std::string path = (folder_ / ("saved" + std::to_string(index++) + ".tdf"));
        // Removed only after Live() has opened its trace, so it is the save, not the trace, that
        // meets the missing file.
        if (!c.programThere) {
            std::filesystem::remove(program_);
        }
        ASSERT_TRUE(app.SaveBinaryTraceFile(path, Parsed(c.info)));

        Json::Value info;
        ASSERT_TRUE(CTraceApp::GetTdfUseCaseInfo(path, info));
        EXPECT_EQ(Text(info), Text(Parsed(c.expectedInfo)));

        CTraceApp read;
        // Cleared so that a frequency which the reader leaves alone shows as 0 and not as a
        // default.
        read.m_clockFrequency = 0;
        ASSERT_TRUE(read.ReadBinaryTraceFile(path));
        EXPECT_EQ(read.m_traceDataFile, path);
        EXPECT_EQ(read.m_receiverName, "ETB");
        ASSERT_NE(read.m_cpuInfo, nullptr);
        EXPECT_STREQ(read.m_cpuInfo->name, kCpu);
        // The numbers SetUp gave the double: 810 and 5 through SetCpuInfo, 2 and 1 through
        // SetCpuFamily.
        EXPECT_EQ(read.m_cpuInfo->cpuId, 810u);
        EXPECT_EQ(read.m_cpuInfo->family, 2u);
        EXPECT_EQ(read.m_cpuInfo->subfamily, 1u);
        EXPECT_EQ(read.m_cpuInfo->kind, 5u);
        EXPECT_EQ(read.m_programFile, program_);
        EXPECT_EQ(read.m_programFileTime, c.programThere ? LowTime(program_) : 0u);
        EXPECT_EQ(read.m_sourcePath, "/sources/loop");
        // System trace stores the clock but does not read it back.
        EXPECT_EQ(read.m_clockFrequency, c.traceKind == 1 ? 0 : 125e6);

        if (c.programThere && c.traceKind == 0) {
            // The file trace gives the rows saved, whatever the double
            // holds now.
            const std::vector<std::string> liveRows = Rows(live);
            EXPECT_EQ(liveRows, kRows);
            // Gives the double seven other rows. A file trace that took its rows from there
            // instead of the file would no longer match kRows.
            pipe_.GenerateRows(7);
            int handle = -1;
            std::string error;
            ASSERT_EQ(FromFile(path, handle, error), 0) << error;
            EXPECT_EQ(Rows(handle), kRows);
            pipe_.SetRows("0=1|1=0x100|2=first\n0=2|2=second\n1=3\n");
        }
        Locked([&](WebLumenTools& engine) { return engine.DestroyTrace(live); });
        // Each case begins with the program file in place, also after the one that removed it. The
        // time expected is read from the file in each turn, so writing it anew does no harm.
        QxTesting::WriteFile(program_, "program image");
    }
}

TEST_F(TraceFiles, TheFileHoldsTheHeaderTheDecodersSectionAndTheUseCasesInThatOrder)
{
    const int live = Live();
    CTraceApp& app = *WebOperation::FindHandle(live)->traceApp;
    app.m_sourcePath = "/src";
    const std::string path = (folder_ / "layout.tdf");
    ASSERT_TRUE(app.SaveBinaryTraceFile(
        path, Parsed(R"({"deviceId":3,"coreType":"Armv8a","coreName":"vell2/Armv8a_0","useCases":["Program Flow","X"]})")));
    std::uint64_t header = 0, rows = 0, useCases = 0;
    std::uint32_t headerSize = 0, rowsSize = 0, useCaseSize = 0;
    // LocateSection finds a section by its name and number and gives the offset and size of its
    // data, past the tag. The double's decoder writes the section in the middle, between the two
    // of the engine.
    TdfFile::LocateSection(path.c_str(), "TraceQX", 20, header, headerSize);
    TdfFile::LocateSection(path.c_str(), "PipeFactoryDoubleRows", 1, rows, rowsSize);
    TdfFile::LocateSection(path.c_str(), "QXWebScope", 1, useCases, useCaseSize);
    EXPECT_LT(header, rows);
    EXPECT_LT(rows, useCases);
    // The four texts and 72 bytes; 16, the core texts and each use case with
    // its length.
    EXPECT_EQ(headerSize, std::string("ETB").size() + std::string(kCpu).size() + program_.size() +
                              std::string("/src").size() + 72);
    // 57 bytes: 16 fixed, "Armv8a" with 6, "vell2/Armv8a_0" with 14, then 4 and 12 for "Program
    // Flow" and 4 and 1 for "X".
    EXPECT_EQ(useCaseSize, 16u + 6 + 14 + (4 + 12) + (4 + 1));
    // Nothing follows the use cases: the file ends with their last byte.
    EXPECT_EQ(std::filesystem::file_size(path), useCases + useCaseSize);
    const std::string bytes = QxTesting::ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 4), "TDF2");
    // The header's first field, the receiver, right after its section tag.
    EXPECT_EQ(bytes.substr(header, 7), std::string("\x03\0\0\0ETB", 7));
}

TEST_F(TraceFiles, ASaveWithoutItsMembersWritesNothingAndAFailedOneLeavesWhatItWrote)
{
    const int live = Live();
    CTraceApp& app = *WebOperation::FindHandle(live)->traceApp;
    // Each text breaks one demand: deviceId missing, useCases missing or no array, a negative
    // deviceId, a use case or coreType that is a number, and values that are no object at all.
    // They are refused before the file is created.
    for (const char* info : {R"({"useCases":[]})", R"({"deviceId":1})", R"({"deviceId":1,"useCases":"Program Flow"})",
                             R"({"deviceId":-1,"useCases":[]})", R"({"deviceId":1,"useCases":[1]})",
                             R"({"deviceId":1,"coreType":2,"useCases":[]})", R"([1])", "null"}) {
        SCOPED_TRACE(info);
        const std::string path = (folder_ / "nothing.tdf");
        EXPECT_FALSE(app.SaveBinaryTraceFile(path, Parsed(info)));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The container refuses a name without ".tdf": logged, nothing made.
    const TraceLogCapture log;
    const std::string path = (folder_ / "saved.bin");
    EXPECT_FALSE(app.SaveBinaryTraceFile(path, Parsed(R"({"deviceId":1,"useCases":[]})")));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_FALSE(log.Messages().empty());
    // rfind with position 0 looks only at the start of the text, so this accepts any reason after
    // the prefix.
    EXPECT_EQ(log.Messages().back().rfind("E Error saving Binary Trace file: ", 0), 0u) << log.Messages().back();

    // A decoder whose save throws leaves the file with its header alone.
    pipe_.SetThrowing("SaveFile");
    const std::string partial = folder_ / "partial.tdf";
    EXPECT_FALSE(app.SaveBinaryTraceFile(partial, Parsed(R"({"deviceId":1,"useCases":[]})")));
    EXPECT_EQ(log.Messages().back(), "E Error saving Binary Trace file");
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    TdfFile::LocateSection(partial.c_str(), "TraceQX", 20, offset, size);
    // The file ends where the header's data ends, so neither the decoder's section nor the use
    // cases were begun.
    EXPECT_EQ(std::filesystem::file_size(partial), offset + size);
}

TEST_F(TraceFiles, TheHeaderReaderRefusesWhatItCannotRead)
{
    struct Case {
        const char* file;
        // What ReadBinaryTraceFile returns. It can be true for a file that CreateTrace still
        // refuses, as with "older.tdf".
        bool read;
        const char* logged;        // the reader's error line, or "" for none
        const char* createTrace;   // CreateTrace's error text, or "" for success
    };
    // The pairs lie on both sides of what is accepted. The extension may be in capitals but needs
    // its dot and nothing after it; the numbers next to 20 are refused; a component name one
    // letter shorter or longer than "TraceQX" is a wrong one, so the whole name has to match.
    const Case cases[] = {
        {"upper.TDF", true, "", ""},
        {"lists.tdf", true, "", ""},
        {"tdf", false, "E Binary trace file must have .tdf extension: ", "Could not read TDF header"},
        {"a.tdfx", false, "E Binary trace file must have .tdf extension: ", "Could not read TDF header"},
        {"version19.tdf", false, "E File type is correct, but this format version is not supported.",
         "Could not read TDF header"},
        {"version21.tdf", false, "E File type is correct, but this format version is not supported.",
         "Could not read TDF header"},
        {"TraceQ.tdf", false, "E Wrong component name.", "Could not read TDF header"},
        {"TraceQXY.tdf", false, "E Wrong component name.", "Could not read TDF header"},
        {"long_text.tdf", false, "", "Could not read TDF header"},
        {"short.tdf", false, "", "Could not read TDF header"},
        {"older.tdf", true, "", "Unsupported TDF file format v1"},
        {"missing.tdf", false, "E Failure opening binary trace file: ", "Could not read TDF header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (kFixtures / c.file);
        const TraceLogCapture log;
        CTraceApp app;
        EXPECT_EQ(app.ReadBinaryTraceFile(path), c.read);
        // Only messages marked "E " count; lines of other levels may be logged without failing a
        // case.
        std::vector<std::string> errors;
        for (const std::string& message : log.Messages()) {
            if (message.rfind("E ", 0) == 0) {
                errors.push_back(message);
            }
        }
        if (*c.logged == '\0') {
            // The text after "<<" is evaluated only when the expectation fails, thus only when
            // errors.front() exists.
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().rfind(c.logged, 0), 0u) << errors.front();
        }
        if (c.read) {
            EXPECT_EQ(app.m_receiverName, "ETB");
            ASSERT_NE(app.m_cpuInfo, nullptr);
            const auto& cpu = *app.m_cpuInfo;
            // Seven different fields in one comparison, in the order id, reserved, family,
            // subfamily, revision, extra, kind, so that two swapped ones show.
            EXPECT_EQ(std::vector<std::uint32_t>({cpu.cpuId, cpu.reserved, cpu.family, cpu.subfamily, cpu.revision,
                                                  cpu.extra, cpu.kind}),
                      std::vector<std::uint32_t>({810, 0, 2, 1, 3, 4, 5}));
            EXPECT_EQ(app.m_clockFrequency, std::string(c.file) == "lists.tdf" ? 125e6 : 50e6);
        }
        int handle = -1;
        std::string error;
        // The same file once more, now through the engine. Each case ends in -5, so it is the
        // error text that tells a refused header from a refused decoder.
        const int result = FromFile(path, handle, error);
        if (*c.createTrace == '\0') {
            // No rows section: the double's decoder refuses the load.
            EXPECT_EQ(result, -5);
            EXPECT_EQ(error, "Section size cannot be located in the file.");
        } else {
            EXPECT_EQ(result, -5);
            EXPECT_EQ(error, c.createTrace);
            // The refused operation keeps its traceApp, but without a decoder.
            EXPECT_FALSE(WebOperation::FindHandle(handle)->traceApp->HasDecoder());
        }
    }
}

TEST_F(TraceFiles, TheUseCaseSectionIsReadWithinItsData)
{
    Json::Value info;
    ASSERT_TRUE(CTraceApp::GetTdfUseCaseInfo((kFixtures / "use_cases.tdf"), info));
    EXPECT_EQ(Text(info),
              Text(Parsed(R"({"deviceId":7,"coreType":"Armv8a","coreName":"vell2/Armv8a_0","useCases":["Program Flow"]})")));
    // A count or a length that points past the section's data is refused like a file without the
    // section and a file that is not there.
    for (const char* file : {"use_case_count_past.tdf", "use_case_length_past.tdf", "upper.TDF", "missing.tdf"}) {
        SCOPED_TRACE(file);
        // A text where an object is expected shows that a refused read leaves the caller's value
        // as it was.
        Json::Value untouched = "before";
        EXPECT_FALSE(CTraceApp::GetTdfUseCaseInfo((kFixtures / file), untouched));
        EXPECT_EQ(untouched, "before");
    }
}

TEST_F(TraceFiles, AProgramFileThatIsGoneIsAskedForAndACancelledDialogStopsTheDecoder)
{
    const int live = Live();
    const std::string path = (folder_ / "moved.tdf");
    ASSERT_TRUE(WebOperation::FindHandle(live)->traceApp->SaveBinaryTraceFile(
        path, Parsed(R"({"deviceId":1,"useCases":[]})")));
    // The file was there for the save and is gone for the reopening, so the stored path leads
    // nowhere.
    std::filesystem::remove(program_);
    // A host without Java answers the dialog only for a listed extension;
    // the dialog lists none, so the stored selection does not answer it.
    WebJavaInterface::getInstance()->setFileSelection((folder_ / "other.bin"), "bin");
    int handle = -1;
    std::string error;
    EXPECT_EQ(FromFile(path, handle, error), -5);
    EXPECT_EQ(error, "Could not open coff file '" + program_ + "'");
    EXPECT_FALSE(WebOperation::FindHandle(handle)->traceApp->HasDecoder());
    // Back in its place, the file opens without a dialog.
    QxTesting::WriteFile(program_, "program image");
    // The saved trace is the same as before; only the program file's return makes the difference.
    int again = -1;
    EXPECT_EQ(FromFile(path, again, error), 0) << error;
    EXPECT_EQ(Rows(again), kRows);
}

}  // namespace
