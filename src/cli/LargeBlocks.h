#pragma once
// The command line's memory in huge pages: one heap for blocks of every size, tables
// included, and advice for the blocks of 1 MiB or more that lie beyond its first step
// (LargeBlocks.cpp replaces the global allocation functions for them).

// Makes the C library's heap grow by 256 MiB at a time, never shrink, and offers its first
// step for huge pages. Called first thing in main.
void UseHugePagesForTheHeap();
