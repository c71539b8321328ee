// C++ wrappers over the target-configuration parser CFGTREE_LOADER.
//
// Each wrapper holds one parser handle (none until filled) and frees it when
// destroyed. Every call on a wrapper without a handle, and every parser call
// that fails, throws a newly allocated SysSetupException by pointer; the
// handler owns it and must delete it.
#pragma once

#include <cstdint>
#include <string>

#include "cfgtree_loader.h"

namespace EvxTrace {

class SysSetupException {
public:
    explicit SysSetupException(std::string message) : message_(std::move(message)) {}

    const std::string& GetMessage() const { return message_; }

private:
    std::string message_;
};

class SysProperties {
public:
    SysProperties() = default;
    virtual ~SysProperties();
    SysProperties(const SysProperties&) = delete;
    SysProperties& operator=(const SysProperties&) = delete;

    int32_t GetPropertyInteger(const char* name);

protected:
    SysHandle handle_ = nullptr;

    friend class SysBoards;
    friend class SysProcessors;
};

class SysDevice : public SysProperties {
public:
    virtual void GetName(std::string& name) = 0;
    virtual void GetDataFileLocation(std::string& path) = 0;
    virtual void SetDataFileLocation(const std::string& path) = 0;
};

class SysProcessors;

class SysBoard : public SysDevice {
public:
    void GetName(std::string& name) override;
    void GetDataFileLocation(std::string& path) override;
    void SetDataFileLocation(const std::string& path) override;

    void GenerateBoardDatFile(const std::string& path);
    void GetProcessors(SysProcessors& processors);
};

class SysProcessor : public SysDevice {
public:
    SysProcessor() = default;
    // The copy holds a clone of the source's handle (none when it has none).
    SysProcessor(const SysProcessor& source);
    SysProcessor& operator=(const SysProcessor& source);

    void GetName(std::string& name) override;
    void GetDataFileLocation(std::string& path) override;
    void SetDataFileLocation(const std::string& path) override;

    int32_t GetProcessorID();
    // True when the processor has a parent, which the target then holds;
    // false at the top of the tree, leaving the target as it was.
    bool GetParent(SysProcessor& parent);
};

class SysBoards {
public:
    SysBoards() = default;
    virtual ~SysBoards();
    SysBoards(const SysBoards&) = delete;
    SysBoards& operator=(const SysBoards&) = delete;

    int32_t GetCount();
    void GetBoard(int32_t index, SysBoard& board);

private:
    SysHandle handle_ = nullptr;

    friend class SysSetup;
};

class SysProcessors {
public:
    SysProcessors() = default;
    virtual ~SysProcessors();
    SysProcessors(const SysProcessors&) = delete;
    SysProcessors& operator=(const SysProcessors&) = delete;

    int32_t GetCount();
    void GetProcessor(int32_t index, SysProcessor& processor);

private:
    SysHandle handle_ = nullptr;

    friend class SysBoard;
};

class SysSetup {
public:
    SysSetup() = default;
    virtual ~SysSetup();
    SysSetup(const SysSetup&) = delete;
    SysSetup& operator=(const SysSetup&) = delete;

    // Frees the configuration held, then loads the file.
    void LoadConfig(const std::string& path);
    void GetBoards(SysBoards& boards);

private:
    SysHandle handle_ = nullptr;
};

}  // namespace EvxTrace
