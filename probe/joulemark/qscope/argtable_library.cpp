#include "argtable_library.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>

#include "uDll.h"

namespace qscope {

namespace {

class ArgtableBinding {
public:
    const ArgtableFunctions& Get()
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (complete_) {
            return functions_;
        }
        std::string fileName;
        QX_KEL::uDll::GetPlatformName("argtable2", fileName);
        if (!library_.Load(fileName.c_str())) {
            throw std::runtime_error("Failed to load " + fileName);
        }
        // An entry point found once is not looked up again.
        Bind(functions_.parse, "arg_parse");
        Bind(functions_.litn, "arg_litn");
        Bind(functions_.intn, "arg_intn");
        Bind(functions_.dbln, "arg_dbln");
        Bind(functions_.strn, "arg_strn");
        Bind(functions_.filen, "arg_filen");
        Bind(functions_.end, "arg_end");
        Bind(functions_.print_errors, "arg_print_errors");
        Bind(functions_.print_syntaxv, "arg_print_syntaxv");
        Bind(functions_.print_glossary, "arg_print_glossary");
        Bind(functions_.nullcheck, "arg_nullcheck");
        complete_ = true;
        return functions_;
    }

private:
    template <typename Function>
    void Bind(Function& function, const char* name)
    {
        if (function != nullptr) {
            return;
        }
        void* address = library_.GetSymbol(name);
        if (address == nullptr) {
            address = library_.GetSymbol((std::string("_") + name).c_str());
        }
        if (address == nullptr) {
            throw std::runtime_error(std::string("Symbol not found in ") + name + ": " + name);
        }
        function = reinterpret_cast<Function>(address);
    }

    std::mutex lock_;
    QX_KEL::uDll library_;
    ArgtableFunctions functions_;
    bool complete_ = false;
};

}  // namespace

const ArgtableFunctions& ArgtableLibrary::Get()
{
    // Never destroyed: the commands may bind it until the process ends.
    static ArgtableBinding& binding = *new ArgtableBinding;
    return binding.Get();
}

OptionTable::~OptionTable()
{
    for (void* entry : entries_) {
        std::free(entry);
    }
}

arg_lit* OptionTable::Close(const ArgtableFunctions& argtable, const char* outOfMemory)
{
    arg_lit* help = Add(argtable.litn("h", "help", 0, 1, "Help"));
    end_ = Add(argtable.end(20));
    if (argtable.nullcheck(entries_.data()) != 0) {
        throw std::runtime_error(outOfMemory);
    }
    return help;
}

void OptionTable::PrintErrors(const ArgtableFunctions& argtable, const char* command) const
{
    argtable.print_errors(stderr, end_, command);
}

int OptionTable::Parse(const ArgtableFunctions& argtable, const std::vector<std::string>& tokens,
                       const char* outOfMemory)
{
    std::vector<char*> arguments;
    try {
        arguments.reserve(tokens.size() + 1);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(outOfMemory);
    }
    for (const std::string& token : tokens) {
        // argtable2 copies the array and only reads the texts.
        arguments.push_back(const_cast<char*>(token.c_str()));
    }
    arguments.push_back(nullptr);
    return argtable.parse(static_cast<int>(tokens.size()), arguments.data(), entries_.data());
}

}  // namespace qscope
