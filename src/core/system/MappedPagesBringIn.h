#pragma once

#include "core/system/LeasedMapping.h"

class LoadProgress;

// How a bring-in of a mapping's pages ended: all there, the load cancelled, or the mapping let go of (another program
// opened the file for writing) before the last step.
enum class MappedPagesBringIn { Done, Cancelled, Lost };

// Brings the mapped file's pages into the mapping, so that the work on its bytes that follows finds them all there.
// A step of 32 MiB at a time, so that the process's other threads that map memory (the window, as it paints) never
// wait long for it, and on a few threads, each taking the next step in turn: mapping the pages of a file the page cache
// holds is work for the processor, not a wait for the disk. Each step holds the pages: once another program is let
// change the file and the bytes are given up, no step reaches what replaces them. With `progress`, each step reports
// the bytes brought in, and a cancelled load stops before the next step.
MappedPagesBringIn bringInPages(const LeasedMapping& mapping, LoadProgress* progress);
