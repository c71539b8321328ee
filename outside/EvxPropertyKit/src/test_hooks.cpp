#include "EvxPropertyKitTesting.h"

#include <string>

#include "call_journal.h"
#include "database_registry.h"
#include "node_access.h"
#include "own_properties.h"

using EvxPropertyKitDetail::DatabaseRegistry;

unsigned EvxPropertyKitTest_LiveObjects()
{
    return EvxPropertyKitDetail::LiveObjects();
}

void EvxPropertyKitTest_RefuseDatabase(const char* fileName, bool refused)
{
    if (fileName != nullptr) {
        DatabaseRegistry::Instance().RefuseDatabase(fileName, refused);
    }
}

void EvxPropertyKitTest_RefuseRoot(int databaseId, bool refused)
{
    DatabaseRegistry::Instance().RefuseRoot(databaseId, refused);
}

void EvxPropertyKitTest_Reset()
{
    DatabaseRegistry::Instance().ClearRefusals();
    EvxPropertyKitDetail::ClearThrows();
    EvxPropertyKitDetail::ForgetOwnProperties();
}

const char* EvxPropertyKitTest_Calls()
{
    thread_local std::string copy;
    copy = EvxPropertyKitDetail::JournalText();
    return copy.c_str();
}

void EvxPropertyKitTest_ClearCalls()
{
    EvxPropertyKitDetail::ClearJournal();
}

void EvxPropertyKitTest_ThrowNext(const char* function, const char* text)
{
    if (function != nullptr) {
        EvxPropertyKitDetail::ThrowNext(function, text);
    }
}

const char* EvxPropertyKitTest_LastDatabaseError()
{
    thread_local std::string copy;
    copy = DatabaseRegistry::Instance().LastError();
    return copy.c_str();
}
