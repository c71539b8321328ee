// The trace data file (".tdf"): the identifier "TDF2" followed by named,
// versioned sections appended one after another. Each section is
//   size (4) | version (4) | name length n (4) | name (n) | data (size - 12 - n)
// with all integers unsigned 32-bit little-endian; the size counts the whole
// section. Positions are 32-bit signed, so a file stays below 2 GiB.
//
// Every operation opens the file, works and closes it again, also when it
// throws; only an append that succeeds leaves its descriptor open for the
// next append to the same file. Failures throw Qx::Kel::Lumen::lumenToolsError
// with severity Error and an empty title. Out values are 0 until the
// operation sets them.
//
// The error class is not part of the qx_tdf_file library: a module that
// compiles TdfFile links the qx_lumen_error objects when it exports the class
// itself, or else links the outside library that exports it.
#pragma once

#include <cstddef>
#include <cstdint>

class TdfFile {
public:
    // Makes a new file holding only the identifier, replacing any file of
    // that name. The path must end in ".tdf" (any letter case).
    static void Create(const char* path);

    // Appends a section header (no data yet) to an existing file and returns
    // the offset the section starts at. A null name is stored as an empty one.
    static void AddSection(const char* path, const char* name, std::uint32_t version, std::uint32_t& sectionOffset);

    // Appends elementCount elements of elementSize bytes to the section that
    // starts at sectionOffset and returns the section's new size. The section
    // must be the last of the file. The name is not used. The data and the new
    // size are in the file when the call returns; the descriptor stays open
    // (a few at most), for as long as the path names the same file.
    static void WriteSectionData(const char* path, const char* name, std::uint32_t sectionOffset, const void* data,
                                 std::size_t elementSize, std::size_t elementCount, std::uint32_t& sectionSize);

    // The data size of the first section with that name and version.
    static void GetSectionSize(const char* path, const char* name, std::uint32_t version, std::uint32_t& dataSize);

    // Copies the first bytes of that section's data, up to the buffer size,
    // and returns how many were copied. The path must end in ".tdf".
    static void ReadSectionData(const char* path, const char* name, std::uint32_t version, void* buffer,
                                std::uint32_t bufferSize, std::uint32_t& bytesRead);

    // Where the data of the first section with that name and version starts
    // and how many bytes it holds. The same checks as ReadSectionData, in the
    // same order, on a handle of its own, without the buffer.
    static void LocateSection(const char* path, const char* name, std::uint32_t version, std::uint64_t& dataOffset,
                              std::uint32_t& dataSize);

    // Writes version, name length and name at the position of the open file
    // (a file descriptor); false when a write falls short.
    static bool WriteSectionTag(int file, const char* name, std::uint32_t version);

    // Walks the sections from the position of the open file (a file
    // descriptor). On a match the file is at the section's data and the
    // result is true. A section that has an overlong name, does
    // not reach past its own header or runs past the end of the file ends the
    // walk with false.
    static bool FindSection(int file, const char* name, std::uint32_t version, std::uint32_t& dataSize);

    // True when the path is neither null nor empty and opens for reading.
    static bool FileExists(const char* path);

    // True when the path ends in ".tdf" (any letter case) and the file opens
    // and begins with the identifier; false, never an exception, otherwise.
    static bool IsTdfFile(const char* path);

    // True when the path is longer than the extension, has "." before it and
    // ends in it, compared without regard to letter case.
    static bool HasExtension(const char* path, const char* extension);
};
