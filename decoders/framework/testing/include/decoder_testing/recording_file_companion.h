// A sample manager's file companion that answers as a test scripts it and
// records "SaveToFile 1 t.tdf", "LoadFromFile 1 t.tdf", "HasFileData" and
// "IsLoaded".
#pragma once

#include <string>

#include "decoder_testing/call_journal.h"
#include "sample_manager.h"

namespace DecoderTesting {

class RecordingFileCompanion : public Qx::Kel::Trace::CFileCompanion, public JournalingFake {
public:
    void SetAnswers(bool hasFileData, bool isLoaded)
    {
        hasFileData_ = hasFileData;
        isLoaded_ = isLoaded;
    }

    void SaveToFile(int enable, const std::string& fileName) override
    {
        Record("SaveToFile " + std::to_string(enable) + " " + fileName);
    }
    void LoadFromFile(int enable, const std::string& fileName) override
    {
        Record("LoadFromFile " + std::to_string(enable) + " " + fileName);
    }
    bool HasFileData() override
    {
        Record("HasFileData");
        return hasFileData_;
    }
    bool IsLoaded() override
    {
        Record("IsLoaded");
        return isLoaded_;
    }

private:
    bool hasFileData_ = false;
    bool isLoaded_ = false;
};

}  // namespace DecoderTesting
