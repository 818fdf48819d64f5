#pragma once

#include <string>

#include "core/system/LeasedMapping.h"

class LoadProgress;

// How a bring-in of a mapping's pages ended: all there, the load cancelled, the mapping let go of (another program
// opened the file for writing) before the last step, or the file unreadable (its disk failed).
enum class MappedPagesBringIn { Done, Cancelled, Lost, Unreadable };

// Brings the mapped file's pages into the mapping, so that the work on its bytes that follows finds them all there.
// On a few threads, each taking the next step of 32 MiB in turn: mapping the pages of a file the page cache holds is
// work for the processor, not a wait for the disk. A step is brought in a piece at a time, each piece under a hold of
// the pages of its own and sized to take a few hundredths of a second at the pace the last one went; where a piece is
// not all in the page cache, it is read there first, without the hold (LeasedMapping::prefetch). So once
// another program is let change the file, it waits for the pieces under way, which wait for no disk however slow,
// and no piece reaches what replaces the file's pages. Where the system cannot read a page, the bring-in ends
// Unreadable with the system's reason in `unreadable`, never touching that page. With `progress`, each step reports the
// bytes brought in, and a cancelled load stops before the next piece.
MappedPagesBringIn bringInPages(const LeasedMapping& mapping, LoadProgress* progress, std::string& unreadable);
