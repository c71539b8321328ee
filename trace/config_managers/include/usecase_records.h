// The use cases of the on-chip monitors that the system-trace configuration
// manager keeps for the decode units: one info per monitor that an
// event-triggering job set up, in one record (an ordered list) per kind.
//
// - statistics counters: UsecaseInfo in UsecaseRecord;
// - bus watch: BWUsecaseInfo in BWUsecaseRecord;
// - power/clock monitors: PMIUsecaseInfo in PMIUsecaseRecord.
//
// Other modules reach the infos and records only through their virtual
// operations, so the order of the virtual operations below (numbered as
// slots) is a contract between modules: never reorder, insert or remove one.
// The classes themselves are implemented by the static library
// qx_usecase_records, linked into the module that owns the records.
//
// A record reads and prints a line-oriented key=value text, one "{" ... "}"
// block per info; each record picks the blocks of its own kind out of a text
// that holds all three kinds.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/export.h"

// Slots 0 to 9 of every info. Texts returned stay valid while the info lives
// and the text is not set again. Text setters take a null pointer as "".
// There is no destructor slot here: infos are destroyed through their own
// class, whose destructor follows the kind's slots.
class QX_EXPORT UsecaseInfoIFBase {
public:
    virtual void SetId(std::int32_t id) = 0;               // 0
    virtual std::int32_t GetId() const = 0;                // 1
    virtual void SetName(const char* name) = 0;            // 2
    virtual const char* GetName() const = 0;               // 3
    virtual void SetProbe(const char* probe) = 0;          // 4
    virtual const char* GetProbe() const = 0;              // 5
    virtual void SetSw(std::int32_t sampleWindow) = 0;     // 6
    virtual std::int32_t GetSw() const = 0;                // 7
    virtual void SetJobId(std::int32_t jobId) = 0;         // 8
    virtual std::int32_t GetJobId() const = 0;             // 9

protected:
    ~UsecaseInfoIFBase() = default;
};

// A statistics-counter use case: slots 10 to 17.
class QX_EXPORT UsecaseInfoIF : public UsecaseInfoIFBase {
public:
    // A numbered text of the use case. The statistics decode unit copies
    // these structures: the field order is shared across modules.
    struct Item {
        std::int32_t number = 0;
        std::string text;
    };

    // One counter result of the collector. The formula code is read from
    // the formula's text after its first ":" (2: a byte count shown as a
    // rate); ofmask is the counter's overflow limit.
    struct Entry {
        std::string name;
        std::string formula;
        std::string unit;
        std::int32_t formulaCode = 0;
        std::int32_t ofmask = 0;
        std::uint32_t reserved = 0;  // Always 0; nothing reads it.
    };

    virtual void SetSuppress(bool suppress) = 0;                     // 10
    virtual bool GetSuppress() const = 0;                            // 11
    // Appends a copy; null does nothing.
    virtual void AddItem(const Item* item) = 0;                      // 12
    // Appends an entry with formula code 0: the code is only read from text.
    virtual void AddEntry(const char* name, const char* formula,     // 13
                          const char* unit, std::int32_t ofmask) = 0;
    virtual std::uint32_t GetItemCount() const = 0;                  // 14
    virtual std::uint32_t GetEntryCount() const = 0;                 // 15
    // Null at or beyond the count. Valid until the list next changes.
    virtual const Item* GetItem(std::uint32_t index) const = 0;      // 16
    virtual const Entry* GetEntry(std::uint32_t index) const = 0;    // 17

protected:
    ~UsecaseInfoIF() = default;
};

// A bus-watch use case: slots 10 to 17. Bit numbers of the option mask
// ("do") are taken modulo 32.
class QX_EXPORT BWUsecaseInfoIF : public UsecaseInfoIFBase {
public:
    virtual void SetDoBit(std::uint32_t bit, bool on) = 0;  // 10
    virtual bool GetDoBit(std::uint32_t bit) const = 0;     // 11
    virtual void SetCr(std::int32_t cr) = 0;                // 12
    virtual std::int32_t GetCr() const = 0;                 // 13
    virtual void SetDf(std::int32_t df) = 0;                // 14
    virtual std::int32_t GetDf() const = 0;                 // 15
    virtual void SetMode(std::int32_t mode) = 0;            // 16
    virtual std::int32_t GetMode() const = 0;               // 17

protected:
    ~BWUsecaseInfoIF() = default;
};

// Slots 0 to 9 of the statistics and bus-watch kinds, over the fields they
// share: id, name, probe, sample window and job id (default -1, no job).
template <class InfoIF>
class UsecaseInfoFields : public InfoIF {
public:
    void SetId(std::int32_t id) override;
    std::int32_t GetId() const override;
    void SetName(const char* name) override;
    const char* GetName() const override;
    void SetProbe(const char* probe) override;
    const char* GetProbe() const override;
    void SetSw(std::int32_t sampleWindow) override;
    std::int32_t GetSw() const override;
    void SetJobId(std::int32_t jobId) override;
    std::int32_t GetJobId() const override;

protected:
    explicit UsecaseInfoFields(std::int32_t defaultSw) : sw_(defaultSw) {}
    ~UsecaseInfoFields() = default;

private:
    std::int32_t id_ = 0;
    std::string name_;
    std::string probe_;
    std::int32_t sw_;
    std::int32_t jobId_ = -1;
};

extern template class UsecaseInfoFields<UsecaseInfoIF>;
extern template class UsecaseInfoFields<BWUsecaseInfoIF>;

// Defaults: id 0, name and probe empty, sw 0, jobid -1, not suppressed, no
// items or entries.
class UsecaseInfo : public UsecaseInfoFields<UsecaseInfoIF> {
public:
    UsecaseInfo() : UsecaseInfoFields(0) {}
    virtual ~UsecaseInfo();  // 18

    void SetSuppress(bool suppress) override;
    bool GetSuppress() const override;
    void AddItem(const Item* item) override;
    void AddEntry(const char* name, const char* formula, const char* unit, std::int32_t ofmask) override;
    std::uint32_t GetItemCount() const override;
    std::uint32_t GetEntryCount() const override;
    const Item* GetItem(std::uint32_t index) const override;
    const Entry* GetEntry(std::uint32_t index) const override;

    // Not slots: for the use-case text, which holds formula codes.
    void AppendEntry(const Entry& entry) { entries_.push_back(entry); }

private:
    std::vector<Item> items_;
    std::vector<Entry> entries_;
    bool suppress_ = false;
};

// The id is the monitor's "sid". Defaults: sid 0, name and probe empty,
// sw 65535, jobid -1, cr 0, df 1, mode 1, option mask 254 (bits 1 to 7).
class BWUsecaseInfo : public UsecaseInfoFields<BWUsecaseInfoIF> {
public:
    BWUsecaseInfo() : UsecaseInfoFields(65535) {}
    virtual ~BWUsecaseInfo();  // 18

    void SetDoBit(std::uint32_t bit, bool on) override;
    bool GetDoBit(std::uint32_t bit) const override;
    void SetCr(std::int32_t cr) override;
    std::int32_t GetCr() const override;
    void SetDf(std::int32_t df) override;
    std::int32_t GetDf() const override;
    void SetMode(std::int32_t mode) override;
    std::int32_t GetMode() const override;

    // Not slots: the whole option mask, as the use-case text holds it.
    void SetDoMask(std::uint32_t mask) { doMask_ = mask; }
    std::uint32_t GetDoMask() const { return doMask_; }

private:
    std::int32_t cr_ = 0;
    std::int32_t df_ = 1;
    std::int32_t mode_ = 1;
    std::uint32_t doMask_ = 254;
};

// A power/clock monitor use case: its name says which monitor ("PMI",
// "CMI0" or "CMI1"). It has no id, probe or job: their setters do nothing,
// GetId and GetJobId give -1 and GetProbe null. Defaults: name empty, sw
// 65535.
class PMIUsecaseInfo : public UsecaseInfoIFBase {
public:
    virtual ~PMIUsecaseInfo();  // 10

    void SetId(std::int32_t id) override;
    std::int32_t GetId() const override;
    void SetName(const char* name) override;
    const char* GetName() const override;
    void SetProbe(const char* probe) override;
    const char* GetProbe() const override;
    void SetSw(std::int32_t sampleWindow) override;
    std::int32_t GetSw() const override;
    void SetJobId(std::int32_t jobId) override;
    std::int32_t GetJobId() const override;

private:
    std::string name_;
    std::int32_t sw_ = 65535;
};

// Slots 0 to 3 of every record.
class QX_EXPORT UsecaseRecordIFBase {
public:
    virtual ~UsecaseRecordIFBase() = default;              // 0
    virtual std::uint32_t GetCount() const = 0;            // 1
    // Removes every info whose job id is the key; the rest keep their order.
    virtual void Remove(std::uint32_t key) = 0;            // 2
    // keepJobs: removes only the infos without a job (job id below 0);
    // otherwise removes every info.
    virtual void Clear(bool keepJobs) = 0;                 // 3
};

// Slots 4 to 6, typed for the record's kind. Add stores a copy (null does
// nothing). Get gives the info at an index, null at or beyond the count,
// valid until the list next changes. GetTemplate resets the kind's template
// info to the defaults and returns it: one object per kind and module,
// which a writer fills and hands to Add.
class QX_EXPORT UsecaseRecordIF : public UsecaseRecordIFBase {
public:
    virtual void Add(const UsecaseInfo* info) = 0;           // 4
    virtual UsecaseInfo* Get(std::uint32_t index) = 0;       // 5
    virtual UsecaseInfo* GetTemplate() = 0;                  // 6
};

class QX_EXPORT BWUsecaseRecordIF : public UsecaseRecordIFBase {
public:
    virtual void Add(const BWUsecaseInfo* info) = 0;         // 4
    virtual BWUsecaseInfo* Get(std::uint32_t index) = 0;     // 5
    virtual BWUsecaseInfo* GetTemplate() = 0;                // 6
};

// Get and Remove go by the monitor kind: 0 "PMI", 1 "CMI0", 2 "CMI1".
class QX_EXPORT PMIUsecaseRecordIF : public UsecaseRecordIFBase {
public:
    virtual void Add(const PMIUsecaseInfo* info) = 0;        // 4
    virtual PMIUsecaseInfo* Get(std::uint32_t index) = 0;    // 5
    virtual PMIUsecaseInfo* GetTemplate() = 0;               // 6
};

// The record operations shared by every kind, over the list of its infos,
// and the record's own slots 7 and 8.
template <class Info, class RecordIF>
class UsecaseRecordOf : public RecordIF {
public:
    ~UsecaseRecordOf() override;

    std::uint32_t GetCount() const override;
    void Remove(std::uint32_t jobId) override;
    void Clear(bool keepJobs) override;
    void Add(const Info* info) override;
    Info* Get(std::uint32_t index) override;
    Info* GetTemplate() override;

    // Appends the block of every info, in list order. Gives the status of
    // the last block: 0, or -1 when a line of it was left out because the
    // reader would refuse it (256 characters or more, or a line feed in a
    // text); the rest of that block is still written. No infos: nothing
    // appended, 0.
    virtual std::int32_t Print(std::string& text) const;  // 7
    // Appends the infos of the blocks of this kind from the stream's
    // position on, up to the first malformed block; skips blocks of other
    // kinds. Never empties the list first. Always 0.
    virtual std::int32_t Read(std::istream& in);           // 8

protected:
    std::vector<Info> infos_;
};

class UsecaseRecord : public UsecaseRecordOf<UsecaseInfo, UsecaseRecordIF> {};

class BWUsecaseRecord : public UsecaseRecordOf<BWUsecaseInfo, BWUsecaseRecordIF> {};

class PMIUsecaseRecord : public UsecaseRecordOf<PMIUsecaseInfo, PMIUsecaseRecordIF> {
public:
    // Removes every info of that monitor kind; any other kind removes all.
    void Remove(std::uint32_t kind) override;
    // The first info of that monitor kind; null for none or another kind.
    PMIUsecaseInfo* Get(std::uint32_t kind) override;
};

extern template class UsecaseRecordOf<UsecaseInfo, UsecaseRecordIF>;
extern template class UsecaseRecordOf<BWUsecaseInfo, BWUsecaseRecordIF>;
extern template class UsecaseRecordOf<PMIUsecaseInfo, PMIUsecaseRecordIF>;
