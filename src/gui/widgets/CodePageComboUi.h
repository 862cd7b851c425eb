#pragma once
// The code page selectors of the tag editor and the MP3 tab: the items in the order of
// kCodePages, and the sign that the chosen code page does not fit the text.
#include <cstddef>

#include "text/CodePage.h"

class QComboBox;

// Fills the box with one item per code page, its text the code page's name, and selects
// 自动.
void FillCodePageCombo(QComboBox* box);
CodePage SelectedCodePage(const QComboBox* box);
// Selects the item of `page` without raising the box's change signals.
void SelectCodePageQuietly(QComboBox* box, CodePage page);
// Red text and a tool tip counting the bytes when some could not be decoded in the chosen
// code page (they show as U+FFFD); the usual look and no tool tip when none.
void ShowUndecodable(QComboBox* box, std::size_t bytes);
