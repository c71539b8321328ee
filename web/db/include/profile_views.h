// The six aggregate views of a profile file as statements: coverage and
// execution counts per file, function and source line over the chosen runs.
// Each statement is its opening text, the run filter and its closing text,
// joined directly; ?001 is the executable id (the file views), the file id
// (the function views) or the function id (the line views).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

enum class ProfileView { FileCoverage, FileCounts, FunctionCoverage, FunctionCounts, LineCoverage, LineCounts };

struct ProfileViewStatement {
    ProfileView view;
    const char* name;
    const char* opening;
    const char* closing;
};

// Coverage: per address, the execution counts of the chosen runs added up;
// an address is covered when that sum is not 0, an instruction row of the
// file, function or line when its address is. Counts: every count row of the
// chosen runs joined to every instruction row of its address.
inline constexpr ProfileViewStatement kProfileViewStatements[] = {
    {ProfileView::FileCoverage, "FileCoverage",
     "SELECT I.fileid, F.name, F.directory, COUNT(I.address), SUM(C.coverage), SUM(C.coverage)* 1.0/COUNT(I.address) "
     "AS value FROM Instructions AS I JOIN Files AS F ON I.executable = ?001 AND F.id = I.fileid LEFT OUTER JOIN "
     "(SELECT address, xcount, CASE SUM(xcount) WHEN 0 THEN 0 ELSE 1 END coverage from Counts WHERE ",
     " GROUP BY address) AS C on I.address = C.address GROUP BY I.fileid ORDER BY value DESC"},
    {ProfileView::FileCounts, "FileCounts",
     "SELECT I.fileid, F.name, F.directory, SUM(C.xcount), SUM(C.ccount) AS total FROM Instructions AS I JOIN Counts "
     "AS C ON I.executable = ?001 AND I.address = C.address AND ( ",
     ") JOIN Files AS F ON I.fileid = F.id GROUP BY I.fileid ORDER BY total DESC"},
    // "?001LEFT" is the parameter followed by the keyword.
    {ProfileView::FunctionCoverage, "FunctionCoverage",
     "SELECT I.functionid, F.name, COUNT(I.address), SUM(C.coverage), SUM(C.coverage)*1.0/COUNT(I.address) AS value "
     "FROM Instructions AS I JOIN Functions AS F ON F.id = I.functionid AND I.fileid = ?001LEFT OUTER JOIN (SELECT "
     "address, xcount, CASE SUM(xcount) WHEN 0 THEN 0 ELSE 1 END coverage from Counts WHERE ",
     " GROUP BY address) AS C on I.address = C.address GROUP BY I.functionid ORDER BY value DESC"},
    {ProfileView::FunctionCounts, "FunctionCounts",
     "SELECT I.functionid, F.name, SUM(C.xcount), SUM(C.ccount) AS total FROM Instructions AS I JOIN Counts AS C ON "
     "I.fileid = ?001 AND I.address = C.address AND ( ",
     ") JOIN Functions AS F ON I.functionid = F.id GROUP BY I.functionid ORDER BY total DESC"},
    {ProfileView::LineCoverage, "LineCoverage",
     "SELECT I.lineid, L.start, L.line, COUNT(I.address), SUM(C.coverage) FROM Instructions AS I JOIN LineNumbers AS "
     "L ON I.lineid = L.id AND I.functionid = ?001 LEFT OUTER JOIN (SELECT address, xcount, CASE SUM(xcount) WHEN 0 "
     "THEN 0 ELSE 1 END coverage from Counts WHERE ",
     "GROUP BY address) AS C on I.address = C.address GROUP BY I.lineid"},
    // Column 3 is a bare column of its group: the summed execution count of
    // one address of the line.
    {ProfileView::LineCounts, "LineCounts",
     "SELECT I.lineid, L.start, L.line, C.xcount_sum, SUM(C.xcount_sum), SUM(C.ccount_sum)FROM Instructions AS I JOIN "
     "LineNumbers as L on I.lineid = L.id JOIN (SELECT address, SUM(xcount) as xcount_sum, SUM(ccount) as ccount_sum "
     "from Counts WHERE ",
     "GROUP BY address) AS C on I.address = C.address AND I.functionid = ?001 GROUP BY I.lineid"},
};

constexpr bool ProfileViewStatementsInOrder()
{
    for (std::size_t index = 0; index < std::size(kProfileViewStatements); ++index) {
        if (kProfileViewStatements[index].view != static_cast<ProfileView>(index)) {
            return false;
        }
    }
    return true;
}
static_assert(ProfileViewStatementsInOrder(), "the statements are looked up by their view");

// The run filter of the ids in order: "runId = 3 OR runId = 5 " (decimal
// numbers and fixed words only).
std::string ProfileRunFilter(const std::vector<std::uint32_t>& runIds);

// The statement of the view over those runs.
std::string ProfileViewSql(ProfileView view, const std::vector<std::uint32_t>& runIds);
