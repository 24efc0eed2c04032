/*
 * Looks up data files compiled into the plug-in by their original file names, in one of two
 * generated tables. find walks a table's name list, asks the table for each entry's original file
 * name, and returns the first entry whose name matches and whose data is not null. If nothing
 * matches, it returns an empty Data. MainTable and NoticeTable give both tables' lookup functions
 * the same shape, so one search serves both.
 */
#include "plugin/Resources.h"

#include "AurolenData.h"
#include "AurolenNotices.h"
#include <cstring>

namespace
{
template <typename Table>
BNRLResources::Data find (const char* fileName, const char* const* names, int count, Table lookup)
{
    for (int i = 0; i < count; ++i)
    {
        const auto* original = lookup.originalName (names[i]);
        if (original != nullptr && std::strcmp (original, fileName) == 0)
        {
            int size = 0;
            const auto* data = lookup.data (names[i], size);
            // An entry whose data is null is skipped, so a later entry with the same name can
            // still match.
            if (data != nullptr)
                return { data, (size_t) size };
        }
    }
    return {};
}

struct MainTable
{
    const char* originalName (const char* n) const { return AurolenData::getNamedResourceOriginalFilename (n); }
    const char* data (const char* n, int& size) const { return AurolenData::getNamedResource (n, size); }
};

struct NoticeTable
{
    const char* originalName (const char* n) const { return AurolenNotices::getNamedResourceOriginalFilename (n); }
    const char* data (const char* n, int& size) const { return AurolenNotices::getNamedResource (n, size); }
};
} // namespace

BNRLResources::Data BNRLResources::get (const char* fileName)
{
    // A null name returns before strcmp could read through it.
    if (fileName == nullptr)
        return {};
    return find (fileName, AurolenData::namedResourceList, AurolenData::namedResourceListSize, MainTable {});
}

BNRLResources::Data BNRLResources::notices()
{
    return find ("THIRD-PARTY-NOTICES.txt", AurolenNotices::namedResourceList,
                 AurolenNotices::namedResourceListSize, NoticeTable {});
}
