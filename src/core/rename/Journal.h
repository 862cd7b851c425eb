#pragma once
// The rename journal: a file per batch under the state folder that says, before anything
// moves, which moves the batch will make, and then which of them happened. A process that
// dies mid-batch (crash, power cut, kill -9) leaves a journal without its end, from which
// the batch can be finished or rolled back; complete journals are the history of batches
// that can be undone after a restart.
//
// Its parts: the format (JournalFormat.h), the writer of one batch's journal
// (JournalWriter.h) and the folder of journals (JournalStore.h).
#include "rename/JournalFormat.h"
#include "rename/JournalStore.h"
#include "rename/JournalWriter.h"
