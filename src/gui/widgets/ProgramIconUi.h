#pragma once
// The program's icon for its windows: the desktop theme's "tavrel-quillon" when the
// package installed it, else the pictures built into the program.
#include <QIcon>

QIcon ProgramIcon();
