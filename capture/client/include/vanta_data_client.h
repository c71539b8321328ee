// The high-end trace receiver's data client, which the data-server gateway
// serves on its interface 2. The gateway knows its operations only by their
// slots, arguments and results, and they are named so here; what the
// arguments and results mean is the data client's own. Failures are thrown
// as std::exception.
//
// The classes cross library boundaries as tables of virtual operations: the
// declaration order is the slot order, so never reorder, insert or remove an
// operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VANTADATA {

// One record of slots 3 and 4: three 32-bit little-endian words, passed to
// the data client and back unchanged.
struct Record {
    uint32_t words[3];
};
static_assert(sizeof(Record) == 12, "a record is three 32-bit words on the wire");

class DataClient {
public:
    // What the data client reports once slot 5 has handed it the callback;
    // texts and bytes are valid during the call.
    class Callback {
    public:
        // The block of slot 1: its length and, aligned to 8 bytes after it,
        // the bytes.
        struct Block {
            uint32_t length;
            const unsigned char* bytes;
        };
        static_assert(offsetof(Block, bytes) == 8, "the pointer lies 8 bytes after the length's start");

        virtual ~Callback() = default;
        virtual void slot1(uint32_t a, uint32_t b, const Block& block) = 0;
        virtual void slot2(uint32_t a, uint32_t b, uint32_t c, const char* first, const char* second) = 0;
        virtual void slot3(uint32_t a, uint32_t b, uint32_t c) = 0;
        virtual void slot4(const char* first, const char* second) = 0;
    };

    virtual ~DataClient() = default;
    // A zero-terminated text.
    virtual void slot1(const char* text) = 0;
    virtual void slot2() = 0;
    virtual void slot3(Record* records, int32_t count) = 0;
    virtual void slot4(Record* records, int32_t count) = 0;
    virtual void slot5(Callback* callback) = 0;
    virtual void slot6(uint32_t a, uint32_t b, uint32_t* result) = 0;
    virtual void slot7() = 0;
    virtual void slot8(uint32_t a, uint32_t* result) = 0;
    virtual void slot9(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t* result) = 0;
    virtual void slot10(uint32_t a) = 0;
    virtual void slot11(uint32_t a) = 0;
    virtual void slot12(uint32_t a) = 0;
    // A zero-terminated text, valid until the next call.
    virtual const char* slot13() = 0;
    virtual uint32_t slot14() = 0;
    virtual void slot15() = 0;
};

}  // namespace VANTADATA
