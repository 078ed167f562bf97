#pragma once

namespace platform {
class MemTable;
}

// Gives the filter definition table (cdsLekAltSzurok) its sixteen fields and leaves it open and
// empty; rows it held are discarded.
void PrepareFilterTable(platform::MemTable& table);
