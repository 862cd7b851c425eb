#pragma once
// What the tag editor carries from one opening to the next: which of its two sides count
// as edited (once set, a side stays edited, so that ticking an empty tag after an earlier
// edit writes it) and the genre position remembered for each selector, by which a
// repeated notification of the same selection is told from a real change. The opener
// keeps one for the main window's life.
struct TagEditorState {
    int changed[2] = {0, 0};         // left side, right side
    int genreSelection[2] = {0, 0};  // display positions, -1 for none
};
