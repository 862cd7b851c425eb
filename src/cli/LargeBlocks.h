#pragma once
// The command line's memory: blocks of 64 KiB or more in huge pages (LargeBlocks.cpp
// replaces the global allocation functions), and the heap of small blocks too.

// Makes the C library's heap grow by 64 MiB at a time, never shrink, and offers its first
// step for huge pages. Called first thing in main.
void UseHugePagesForTheHeap();
